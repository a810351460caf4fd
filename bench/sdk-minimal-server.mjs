// The minimal stdio MCP server of the official TypeScript SDK, with one tool:
// the yardstick that mcp-compare.mjs measures tolvane-mcp against. It uses the
// SDK installed for the end-to-end test (tests/e2e, `npm ci`).
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const sdk = path.join(path.dirname(fileURLToPath(import.meta.url)), '../tests/e2e/node_modules/@modelcontextprotocol/sdk/dist/esm');
const { McpServer } = await import(pathToFileURL(path.join(sdk, 'server/mcp.js')));
const { StdioServerTransport } = await import(pathToFileURL(path.join(sdk, 'server/stdio.js')));

const server = new McpServer({ name: 'minimal', version: '1.0.0' });
server.registerTool('ping_tool', { description: 'Answers ok.' }, async () => ({ content: [{ type: 'text', text: 'ok' }] }));
await server.connect(new StdioServerTransport());
