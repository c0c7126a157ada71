// A static web server for the page on 127.0.0.1: plain files, as any static host serves them, each in its
// precompressed form (.br, .gz beside it) where the browser accepts that; with a policy, the
// Content-Security-Policy header sent with every file, as a strict host sends it.
//
// node scripts/serve_page.mjs DIRECTORY [PORT] serves with the page's own policy
// (src/platform/web/content_security_policy.txt); PORT 0 takes a free port. It prints
// "serving http://127.0.0.1:PORT/" once it listens and stops at SIGTERM or SIGINT (Ctrl-C).
// node scripts/serve_page.mjs --free PORT only says whether the port can be served on (exit status 1
// and the reason on one line when not).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.woff2': 'font/woff2',
};
// The encodings kept beside a file, the better first.
const kEncodings = [['br', '.br'], ['gzip', '.gz']];

// The page's own policy, as the README gives it for a server's configuration.
export function pagePolicy() {
  const file = fileURLToPath(new URL('../src/platform/web/content_security_policy.txt', import.meta.url));
  return readFileSync(file, 'utf8').trim();
}

async function readEncoded(file, accepted) {
  for (const [encoding, suffix] of kEncodings) {
    if (!accepted.includes(encoding)) continue;
    try {
      return { body: await readFile(file + suffix), encoding };
    } catch {
      // not kept in this encoding
    }
  }
  return { body: await readFile(file), encoding: null };
}

// The server; server.sentBytes counts the bytes of the bodies it has sent, server.policy (which may be
// changed) is the policy it sends, empty for none; while server.offline is set it drops every request, as
// a network that is gone; server.overrides answers a path (such as "/numora_sw.js") with other bytes.
export function servePage(directory, port, { policy = '' } = {}) {
  const root = normalize(directory) + sep;
  const server = createServer(async (request, response) => {
    if (server.offline) {
      request.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    if (server.overrides.has(path)) {
      response.writeHead(200, { 'Content-Type': kTypes[extname(path)] || 'application/octet-stream' }).end(server.overrides.get(path));
      return;
    }
    try {
      const accepted = String(request.headers['accept-encoding'] || '').split(',').map(item => item.trim().split(';')[0]);
      const { body, encoding } = await readEncoded(file, accepted);
      const headers = { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Vary': 'Accept-Encoding' };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (server.policy !== '') headers['Content-Security-Policy'] = server.policy;
      server.sentBytes += body.length;
      response.writeHead(200, headers).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  server.sentBytes = 0;
  server.policy = policy;
  server.offline = false;
  server.overrides = new Map();
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// Why the port cannot be served on, in one line, or nothing.
function portProblem(error, port) {
  const next = `try: bash scripts/web.sh serve ${port === 65535 ? 8080 : port + 1}`;
  if (error.code === 'EADDRINUSE') return `port ${port} is in use; ${next}`;
  if (error.code === 'EACCES') return `port ${port} needs root (ports below 1024 do); ${next}`;
  return `port ${port} cannot be served on (${error.code || error.message}); ${next}`;
}

if (process.argv[1] && import.meta.url === `file://${process.argv[1]}`) {
  const free = process.argv[2] === '--free';
  const [directory, portText = '8080'] = free ? ['', process.argv[3] || '8080'] : process.argv.slice(2);
  const port = Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`${portText} is not a port (a number from 1 to 65535)`);
    process.exit(2);
  }
  let server;
  try {
    server = await servePage(free ? '.' : directory, port, { policy: pagePolicy() });
  } catch (error) {
    console.error(portProblem(error, port));
    process.exit(1);
  }
  if (free) {
    server.close();
  } else {
    console.log(`serving http://127.0.0.1:${server.address().port}/`);
    const stop = () => {
      server.close(() => process.exit(0));
      server.closeAllConnections();
    };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);
  }
}
