// The page's service worker: keeps a copy of one build of the page's files, so
// that it opens and runs without a network. The program and the page's script
// and style sheet carry a hash of their bytes in their names: each name is one
// file for good, taken from the copy when it is there. The page itself and the
// rest come from the network first, so that a new build is used at the next
// load, and the copy answers when the network does not, or not within a few
// seconds. A new build's worker keeps the new build's files, and only then
// lets the old copy go: a page of either build finds all its files.
'use strict';

const store = 'plotter-@BUILD_ID@';
const hashed = [@PLOTTER_FILES@];
const files = ['./', 'index.html', 'manifest.webmanifest',
  'icons/32.png', 'icons/64.png', 'icons/192.png', 'icons/512.png', 'icons/maskable-512.png', ...hashed];
const patience_ms = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(store)
    .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('plotter') && n !== store)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

function is_hashed(url) {
  return /\/(page|plotter)\.[0-9a-f]{12}\.(js|css|wasm)$/.test(url.pathname);
}

// A file of one build: from the copy, else from the network (and kept).
async function lasting(request) {
  const cache = await caches.open(store);
  const kept = await cache.match(request, { ignoreSearch: true });
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok && response.type === 'basic') cache.put(request, response.clone());
  return response;
}

// From the network, asked to check with the server (a server that sends no
// caching headers leaves the browser's own copy fresh for a while), kept on
// the way; from the copy when the network fails or dawdles.
async function fresh_first(request) {
  const cache = await caches.open(store);
  const fresh = fetch(request, { cache: 'no-cache' }).then((response) => {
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
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(is_hashed(url) ? lasting(request) : fresh_first(request));
});

// A page asks which build this worker keeps (it says when a new one is ready).
self.addEventListener('message', (event) => {
  if (event.data === 'build' && event.source) event.source.postMessage({ build: '@BUILD_ID@' });
});
