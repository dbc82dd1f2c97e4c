// The page's offline copy. Installing keeps what the game needs to start
// and play (the page, the program, its data, the manifest) and the icons a
// browser fetches on every visit in a cache named by the page's version
// (scripts/build-web.sh writes the version and the lists of files below);
// the other icons are kept as the browser fetches them (when it installs
// the page), so a visit does not download pictures no player sees.
// Every request for a kept file goes to the network first, so a new version
// reaches a returning player on the next visit, and falls back on the kept
// copy when the network is gone. A new version's worker replaces the old
// one at once and removes the old cache.
'use strict';

const version = '@VERSION@';
const files = [@FILES@];
const installed = [@INSTALLED@];

// Caches are shared by every page of the origin: the name holds this copy's
// folder, so two copies of the game in two folders keep their own.
const prefix = `tumblewick ${self.registration.scope} `;
const cacheName = prefix + version;
const kept = new Set(files.map((file) => new URL(file, self.registration.scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    // Checked with the server rather than fetched again: the page has just
    // downloaded these files, and a server answers an unchanged one with no
    // body.
    .then((cache) => cache.addAll(installed.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(prefix) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy of a request: the file itself, or the page for the folder.
async function keptCopy(request) {
  const cache = await caches.open(cacheName);
  const copy = await cache.match(request, { ignoreSearch: true });
  if (copy) return copy;
  if (request.mode === 'navigate') {
    const page = await cache.match(new URL('index.html', self.registration.scope).href);
    if (page) return page;
  }
  return Response.error();
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  url.search = '';
  if (request.method !== 'GET' || !(kept.has(url.href) || request.mode === 'navigate')) return;
  event.respondWith((async () => {
    try {
      const response = await fetch(request, { cache: 'no-cache' });
      if (response.ok && kept.has(url.href)) {
        const copy = response.clone();
        event.waitUntil(caches.open(cacheName).then((cache) => cache.put(url.href, copy)));
      }
      return response;
    } catch (error) {
      return keptCopy(request);
    }
  })());
});
