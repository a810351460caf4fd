// End-to-end test of tolvane-mcp with the official MCP TypeScript SDK client:
// start the server over stdio, initialize, list the tools, read the machine,
// ask for advice and take and release the heavy-job slot.
// Usage: node mcp-client.mjs <path to tolvane-mcp>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let Client, StdioClientTransport;
try {
  ({ Client } = await import('@modelcontextprotocol/sdk/client/index.js'));
  ({ StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js'));
} catch {
  console.log('SKIP: the MCP SDK is not installed (run npm ci in tests/e2e)');
  process.exit(77);
}

const server = process.argv[2];
assert.ok(server && fs.existsSync(server), `no server at ${server}`);

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-e2e-'));
const agents = path.join(home, 'agents');
let stderr = '';

const transport = new StdioClientTransport({
  command: server,
  args: [],
  // A scrubbed environment, as MCP clients give their servers.
  env: {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: home,
    TOLVANE_AGENTS_DIR: agents,
    TOLVANE_MEASUREMENTS_DIR: path.join(home, 'data', 'measurements'),
  },
  stderr: 'pipe',
});
transport.stderr?.on('data', (chunk) => { stderr += chunk; });

const client = new Client({ name: 'tolvane-e2e', version: '1.0.0' });

async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.notEqual(result.isError, true, `${name} failed: ${JSON.stringify(result.content)}`);
  // The text item carries the same payload as structuredContent.
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

try {
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), { name: 'tolvane', version: '0.1.0' });
  assert.match(client.getInstructions(), /^Tolvane watches this Mac's RAM and swap\./);
  assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), [
    'machine_status', 'heavy_processes', 'agent_sessions', 'hardware_profile', 'can_start',
    'register_agent', 'heartbeat', 'acquire_slot', 'renew_slot', 'release_slot', 'my_slots', 'slots',
    'post_message', 'read_messages',
  ]);
  const canStartTool = tools.find((t) => t.name === 'can_start');
  assert.deepEqual(canStartTool.inputSchema.required, ['kind']);
  assert.equal(canStartTool.annotations.readOnlyHint, true);

  // No shared status file: the server measures itself. Its first call comes
  // before it has read the swap counters for a second, and answers at once:
  // with the swap rate over the shorter window it has, or without one.
  const first = await call('machine_status');
  assert.equal(first.source, 'direct');
  if (first.swap_mb_per_min === 'unknown') assert.ok(!('window_s' in first), JSON.stringify(first));
  else assert.ok(first.window_s >= 0.2 && first.window_s <= 10, JSON.stringify(first));

  // Past its first second, the swap rate covers the real window between two
  // of its recent counter readings (1 to 10 s).
  await new Promise((resolve) => setTimeout(resolve, 1100));
  const status = await call('machine_status');
  assert.equal(status.source, 'direct');
  assert.ok(status.window_s >= 1 && status.window_s <= 10, JSON.stringify(status));
  assert.ok(status.ram_total_gb > 0, JSON.stringify(status));
  assert.ok(['normal', 'warning', 'critical'].includes(status.memory_pressure));
  assert.ok(Number.isInteger(status.health_score) && status.health_score >= 0 && status.health_score <= 100);
  assert.match(status.measured_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);

  const advice = await call('can_start', { kind: 'docker' });
  assert.ok(['go', 'wait', 'no'].includes(advice.decision), JSON.stringify(advice));
  assert.equal(advice.advice_only, true);
  assert.equal(typeof advice.reason, 'string');

  const wrongKind = await client.callTool({ name: 'can_start', arguments: { kind: 'Docker' } });
  assert.equal(wrongKind.isError, true);
  assert.equal(wrongKind.content[0].text,
    'kind must be one of: xcode_build, swift_build, gradle, simulator, docker, npm_build, tests, other');

  const registered = await call('register_agent', { tool: 'e2e', project: 'tolvane', task: 'end-to-end test' });
  assert.match(registered.agent_id, /^a\d+$/);

  const acquired = await call('acquire_slot', { kind: 'npm_build', ttl_s: 120 });
  assert.equal(acquired.slot.status, 'granted');
  assert.match(acquired.slot.slot_id, /^s\d+$/);
  assert.equal(acquired.start_now, acquired.advice.decision === 'go');

  const slots = await call('slots');
  assert.equal(slots.slots.length, 1);
  assert.equal(slots.slots[0].holder, 'e2e (tolvane)');

  assert.deepEqual(await call('release_slot', { slot_id: acquired.slot.slot_id }), { status: 'released' });
  assert.deepEqual(await call('release_slot', { slot_id: acquired.slot.slot_id }), { status: 'already_released' });

  const state = JSON.parse(fs.readFileSync(path.join(agents, 'state.json'), 'utf8'));
  assert.equal(state.agents[0].tool, 'e2e');
  assert.deepEqual(state.slots, []);
  assert.equal(fs.statSync(path.join(agents, 'state.json')).mode & 0o777, 0o600);

  await client.close();
  assert.equal(stderr, '', 'the server wrote to standard error');
  console.log('tolvane-mcp passed the end-to-end test with the MCP SDK client');
} finally {
  fs.rmSync(home, { recursive: true, force: true });
}
