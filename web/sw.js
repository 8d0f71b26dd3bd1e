// Keeps the page's files so that it starts without a network: each is
// fetched from the network when there is one (so a new build shows at
// once) and kept; without a network the kept copy answers.
'use strict';

const CACHE = 'korvex-page';
const FILES = [
  'index.html', 'page.js', 'korvex.css', 'korvex.js', 'korvex.wasm',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // One copy of each file, whatever the query of the address that asked.
    const file = new URL(request.url);
    file.search = '';
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(file.href, response.clone());
      return response;
    } catch (e) {
      // The address's text or tape is in its query or fragment: the page's
      // file is the same; the folder itself is its index.html.
      const kept = await cache.match(request, { ignoreSearch: true }) ||
        (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
      if (kept) return kept;
      throw e;
    }
  })());
});
