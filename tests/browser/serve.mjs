// The page's folder served on 127.0.0.1 at a port the system picks.
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

// Resolves to { url, close }: url is the page's index.html.
export async function servePage(dir) {
  const root = resolve(dir);
  const server = createServer((request, response) => {
    const path = join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let body = null;
    try {
      if (path.startsWith(root + '/') && statSync(path).isFile()) body = readFileSync(path);
    } catch {}
    if (!body) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'application/octet-stream' });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/index.html`, close: () => {
    server.close();
    server.closeAllConnections();
  } };
}

// Chromium's switches for a throwaway run: the sandbox needs user
// namespaces a root process does not get, so it is off only for root.
export function chromiumFlags(profileDir) {
  return [
    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
    '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${profileDir}`,
  ];
}
