// SPDX-License-Identifier: MIT
// The page's rooms, each at an address of its own and one shown at a time:
// the gallery (the front, the page's plain address), the player
// (?play=samples/NAME, or a file of the person's own), the studio
// (?studio, ?studio=samples/NAME), and the viewer (?viewer, and today's
// links ?picture=, ?scene= and ?args=). Going to a
// room is a new entry in the browser's history, so its Back goes from room
// to room; a link within the page goes there without loading the page
// again. A file dropped anywhere goes to the room shown.
import { galleryRoom } from './gallery_room.js';
import { playerRoom } from './player_room.js';
import { viewerRoom } from './viewer_room.js';

// Tried in order: the first room that takes the address shows it. A new
// room is one more entry here and a <section> of index.html: its element,
// name and title, takes(params), enter(params, page, line, lastPath),
// leave(), and dropped(file) for a file dropped on it.
// The studio's scripts are fetched when its room is first entered: a first
// visit to the gallery does not load them.
let studioLoaded = null;
let studioHeld = null;
const studio = () => {
  if (!studioLoaded) {
    studioLoaded = import('./studio_room.js').then((m) => m.studioRoom);
    studioLoaded.catch(() => { studioLoaded = null; });
  }
  return studioLoaded;
};
const studioRoom = {
  name: 'studio',
  element: document.getElementById('studio-room'),
  title: 'Tintwave · Studio',
  takes: (params) => params.has('studio'),
  entered: false,
  async enter(...args) {
    studioRoom.entered = true;
    const room = await studio();
    if (!studioRoom.entered) return;
    if (studioHeld) room.hold(studioHeld);
    studioHeld = null;
    room.enter(...args);
  },
  leave() {
    studioRoom.entered = false;
    if (studioLoaded) studioLoaded.then((room) => room.leave());
  },
  dropped(file) { studio().then((room) => room.dropped(file)); },
  hold(file) { studioHeld = file; },
};

const ROOMS = [playerRoom, studioRoom, viewerRoom, galleryRoom];

let shown = null;
// The sample the player showed last, whose card the gallery focuses.
let lastPath = null;
// A line for the gallery, shown once the browser's Back has brought it.
let lineAfterBack = null;

// The history entry's state: which room the entry before it showed.
const from = () => (history.state && history.state.from) || null;

const page = {
  // Goes to the address (its query; '' is the gallery's): a new entry of
  // the browser's history, or in place of this one.
  go(query, { replace = false } = {}) {
    const state = { from: replace ? from() : shown && shown.name };
    history[replace ? 'replaceState' : 'pushState'](state, '', location.pathname + query);
    route(null);
  },
  // The gallery, with one line saying why (a refused address): the
  // browser's Back when it is the entry before, so that Back does not come
  // here again; else in place of this entry.
  toGallery(line) {
    if (from() === 'gallery') {
      lineAfterBack = line;
      history.back();
      return;
    }
    history.replaceState({ from: from() }, '', location.pathname);
    route(line);
  },
  // Leaves the room for the gallery, as the browser's Back would when the
  // gallery is the entry before.
  back() {
    if (from() === 'gallery') history.back(); else page.go('');
  },
  // This entry's address, for a room that moved on within itself (the
  // player's next scene): the browser's Back still leaves the room.
  rename(query) {
    history.replaceState(history.state, '', location.pathname + query);
  },
  // A file of the person's own, played in the player.
  playFile(file) {
    playerRoom.hold(file);
    page.go('?file=' + encodeURIComponent(file.name));
  },
  played(path) { lastPath = path; },
  // The studio, on a sample or on a file of the person's own.
  edit(path, file) {
    if (file) studioRoom.hold(file);
    page.go(file ? '?studio' : '?studio=' + path);
  },
};

function route(line) {
  const params = new URLSearchParams(location.search);
  const room = ROOMS.find((r) => r.takes(params));
  if (shown) shown.leave();
  for (const r of ROOMS) r.element.hidden = r !== room;
  shown = room;
  document.title = room.title;
  window.scrollTo(0, 0);
  room.enter(params, page, line, lastPath);
}

window.addEventListener('popstate', () => {
  const line = lineAfterBack;
  lineAfterBack = null;
  route(line);
});
// Leaving the page ends what the room plays through its normal end; a page
// the browser brings back from its cache shows its room again.
window.addEventListener('pagehide', () => { if (shown) shown.leave(); });
window.addEventListener('pageshow', (event) => { if (event.persisted) route(null); });

// The page's own address, as index.html or its folder.
function samePage(url) {
  const folder = (p) => p.substring(0, p.lastIndexOf('/') + 1);
  const file = url.pathname.substring(url.pathname.lastIndexOf('/') + 1);
  return url.origin === location.origin && folder(url.pathname) === folder(location.pathname) &&
    (file === '' || file === 'index.html');
}

document.addEventListener('click', (event) => {
  const link = event.target.closest && event.target.closest('a[href]');
  if (!link || event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey ||
      event.shiftKey || event.altKey || link.target || link.hasAttribute('download')) return;
  const to = new URL(link.href);
  if (!samePage(to)) return;
  event.preventDefault();
  page.go(to.search);
});

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const files = event.dataTransfer && event.dataTransfer.files;
  if (files && files.length && shown && shown.dropped) shown.dropped(files[0]);
});

history.replaceState({ from: from() }, '');
route(null);
