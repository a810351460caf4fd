// Start time and memory of tolvane-mcp against the SDK's minimal stdio server,
// measured in one run: time from spawn to the initialize reply, time of a
// tools/list, and resident memory (VmRSS) after answering and idling 1 s.
// Usage: node bench/mcp-compare.mjs build-release/tolvane-mcp [runs]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tolvane = process.argv[2] ?? path.join(here, '../build/tolvane-mcp');
const runs = Number(process.argv[3] ?? 10);
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-bench-'));

function rssKB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

async function measure(command, args) {
  const start = process.hrtime.bigint();
  const child = spawn(command, args, {
    stdio: ['pipe', 'pipe', 'ignore'],
    env: { PATH: process.env.PATH, HOME: home, TOLVANE_AGENTS_DIR: path.join(home, 'agents'),
           TOLVANE_MEASUREMENTS_DIR: path.join(home, 'data', 'measurements') },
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

  await ask({ jsonrpc: '2.0', id: 1, method: 'initialize',
              params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'bench', version: '1' } } });
  const initMs = Number(process.hrtime.bigint() - start) / 1e6;
  child.stdin.write(JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' }) + '\n');
  const listStart = process.hrtime.bigint();
  await ask({ jsonrpc: '2.0', id: 2, method: 'tools/list' });
  const listMs = Number(process.hrtime.bigint() - listStart) / 1e6;
  await new Promise((r) => setTimeout(r, 1000));
  const rss = rssKB(child.pid);
  child.stdin.end();
  await new Promise((r) => child.on('exit', r));
  return { initMs, listMs, rss };
}

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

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

try {
  const ours = await series('tolvane-mcp', tolvane, []);
  const sdk = await series('SDK minimal', process.execPath, [path.join(here, 'sdk-minimal-server.mjs')]);
  console.log(`ratios (SDK / tolvane-mcp): start ${(sdk.initMs / ours.initMs).toFixed(1)}x, RSS ${(sdk.rssMB / ours.rssMB).toFixed(1)}x`);
  console.log(`idle RSS target under 6 MB: ${ours.rssMB < 6 ? 'met' : 'NOT met'}`);
} finally {
  fs.rmSync(home, { recursive: true, force: true });
}
