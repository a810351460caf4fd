// Start time and memory of tolvane-mcp against the SDK's minimal stdio server,
// measured in one run.
//  1. Time from spawn to the initialize reply, time of a tools/list, and
//     resident memory (VmRSS) after answering and idling 1 s.
//  2. The first answer an agent waits for: spawn → initialize → the first
//     tool call, machine_status for tolvane-mcp (no application running, so no
//     shared status: the server measures the machine itself) against
//     spawn → initialize → ping for the SDK server. The two alternate round by
//     round so both see the same load. Once with a hardware.json left by an
//     earlier start, once on a fresh home every round (the hardware scan
//     included).
// Usage: node bench/mcp-compare.mjs build-release/tolvane-mcp [runs] [first-call]
//   with "first-call" as the third argument only part 2 runs.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tolvane = process.argv[2] ?? path.join(here, '../build/tolvane-mcp');
const runs = Number(process.argv[3] ?? 10);
const firstCallOnly = process.argv[4] === 'first-call';
const sdkServer = [process.execPath, [path.join(here, 'sdk-minimal-server.mjs')]];
const homes = [];
const newHome = () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-bench-'));
  homes.push(home);
  return home;
};
const home = newHome();

function rssKB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

const loadAverage = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
const since = (start) => Number(process.hrtime.bigint() - start) / 1e6;

// A server child with a line reader: ask() sends one request and resolves with its reply.
function start(command, args, homeDir) {
  const child = spawn(command, args, {
    stdio: ['pipe', 'pipe', 'ignore'],
    env: { PATH: process.env.PATH, HOME: homeDir, TOLVANE_AGENTS_DIR: path.join(homeDir, 'agents'),
           TOLVANE_MEASUREMENTS_DIR: path.join(homeDir, 'data', 'measurements') },
  });
  let buffer = '';
  const waiting = [];
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    let i;
    while ((i = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, i);
      buffer = buffer.slice(i + 1);
      waiting.shift()?.(line);
    }
  });
  const ask = (message) => new Promise((resolve) => { waiting.push(resolve); child.stdin.write(JSON.stringify(message) + '\n'); });
  const stop = async () => {
    child.stdin.end();
    await new Promise((r) => child.on('exit', r));
  };
  return { child, ask, stop };
}

const initialize = { jsonrpc: '2.0', id: 1, method: 'initialize',
                     params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'bench', version: '1' } } };
const initialized = JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' }) + '\n';

async function measure(command, args) {
  const begin = process.hrtime.bigint();
  const { child, ask, stop } = start(command, args, home);
  await ask(initialize);
  const initMs = since(begin);
  child.stdin.write(initialized);
  const listStart = process.hrtime.bigint();
  await ask({ jsonrpc: '2.0', id: 2, method: 'tools/list' });
  const listMs = since(listStart);
  await new Promise((r) => setTimeout(r, 1000));
  const rss = rssKB(child.pid);
  await stop();
  return { initMs, listMs, rss };
}

// Spawn → initialize → `request`; the time until its reply, and the reply.
async function firstAnswer(command, args, homeDir, request) {
  const begin = process.hrtime.bigint();
  const { child, ask, stop } = start(command, args, homeDir);
  await ask(initialize);
  child.stdin.write(initialized);
  const reply = JSON.parse(await ask(request));
  const ms = since(begin);
  await stop();
  return { ms, reply };
}

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const spread = (values) => `median ${median(values).toFixed(2)} ms (range ${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;

async function series(name, command, args) {
  const results = [];
  for (let i = 0; i < runs; i++) results.push(await measure(command, args));
  const summary = {
    name,
    initMs: median(results.map((r) => r.initMs)),
    listMs: median(results.map((r) => r.listMs)),
    rssMB: median(results.map((r) => r.rss)) / 1024,
  };
  console.log(`${name.padEnd(14)} start→initialize ${summary.initMs.toFixed(2)} ms   tools/list ${summary.listMs.toFixed(2)} ms   idle RSS ${summary.rssMB.toFixed(2)} MB`);
  return summary;
}

const machineStatus = { jsonrpc: '2.0', id: 2, method: 'tools/call', params: { name: 'machine_status', arguments: {} } };
const ping = { jsonrpc: '2.0', id: 2, method: 'ping' };

async function firstCall(label, homeFor) {
  const ours = [], sdk = [];
  for (let i = 0; i < runs; i++) {
    const { ms, reply } = await firstAnswer(tolvane, [], homeFor(), machineStatus);
    const payload = reply.result?.structuredContent;
    if (payload?.source !== 'direct') throw new Error(`machine_status did not measure directly: ${JSON.stringify(reply)}`);
    ours.push(ms);
    sdk.push((await firstAnswer(...sdkServer, home, ping)).ms);
  }
  console.log(`first call, ${label}:`);
  console.log(`  tolvane-mcp initialize → machine_status  ${spread(ours)}`);
  console.log(`  SDK minimal initialize → ping            ${spread(sdk)}`);
  console.log(`  ratio of medians (tolvane-mcp / SDK) ${(median(ours) / median(sdk)).toFixed(3)}x  (goal ≤ 0.1x)`);
}

try {
  console.log(`load average at start ${loadAverage()}`);
  if (!firstCallOnly) {
    const ours = await series('tolvane-mcp', tolvane, []);
    const sdk = await series('SDK minimal', ...sdkServer);
    console.log(`ratios (SDK / tolvane-mcp): start ${(sdk.initMs / ours.initMs).toFixed(1)}x, RSS ${(sdk.rssMB / ours.rssMB).toFixed(1)}x`);
    console.log(`idle RSS target under 6 MB: ${ours.rssMB < 6 ? 'met' : 'NOT met'}`);
  }
  // An earlier start leaves hardware.json, as the application's first start does.
  const stored = newHome();
  await firstAnswer(tolvane, [], stored, { jsonrpc: '2.0', id: 2, method: 'tools/call', params: { name: 'hardware_profile', arguments: {} } });
  await firstCall('hardware.json stored', () => stored);
  await firstCall('fresh home every round', newHome);
  console.log(`load average at end ${loadAverage()}`);
} finally {
  for (const dir of homes) fs.rmSync(dir, { recursive: true, force: true });
}
