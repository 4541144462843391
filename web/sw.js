// The page's service worker: keeps a copy of the page's few files, so that it
// opens and runs without a network. The network comes first, so that a new
// build is used as soon as it is served, and each file it gives is kept; the
// copy answers when the network does not, or not within a few seconds.
'use strict';

const store = 'plotter';
const files = ['./', 'index.html', 'page.js', 'page.css', 'plotter.js', 'plotter.wasm',
  'manifest.webmanifest', 'icons/32.png', 'icons/64.png', 'icons/192.png', 'icons/512.png'];
const patience_ms = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(store)
    .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

// From the network, kept on the way; from the copy when the network fails or dawdles.
async function answer(request) {
  const cache = await caches.open(store);
  const fresh = fetch(request).then((response) => {
    if (response.ok && response.type === 'basic') cache.put(request, response.clone());
    return response;
  });
  const kept = await cache.match(request, { ignoreSearch: true });
  if (!kept) return fresh;
  const late = new Promise((resolve) => setTimeout(resolve, patience_ms, kept));
  return Promise.race([fresh.catch(() => kept), late]);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
