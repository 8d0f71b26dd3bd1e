// The page around the WebAssembly core: canvas, keys, sound, files,
// storage. The machine itself is only reached through the korvex_*
// functions of web/korvex_web.cpp.
'use strict';

(async function () {
  const $ = (id) => document.getElementById(id);
  const K = await createKorvex();

  // Numbers of the page's texts, in the order of core/shell/web_texts.h.
  const T = {
    title: 0, open: 1, dropHint: 2, reset: 3, programReset: 4, pause: 5, fullScreen: 6,
    saveTape: 7, saveSnapshot: 8, savePng: 9, byPosition: 10, byCharacter: 11, language: 12,
    speed: 13, paused: 14, soundHint: 15, unknownFile: 16, unreadableFile: 17, noTape: 18,
    resumed: 19, screenLabel: 20, specialKeys: 21,
  };

  const SAMPLE_RATE = 20000;
  const MEDIA = '/media';

  // PC set-1 scan codes by the browser's key position (KeyboardEvent.code);
  // 0x100 marks the extended keys. The function keys, Escape, Alt and the
  // system keys stay with the browser.
  const SCAN_CODES = {
    Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07,
    Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C, Equal: 0x0D,
    Backspace: 0x0E, Tab: 0x0F, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14,
    KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A,
    BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20,
    KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
    Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A, Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D,
    KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
    Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, Space: 0x39, CapsLock: 0x3A,
    Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B,
    Numpad5: 0x4C, Numpad6: 0x4D, NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50,
    Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53, IntlBackslash: 0x56,
    NumpadEnter: 0x11C, ControlRight: 0x11D, NumpadDivide: 0x135, Home: 0x147, ArrowUp: 0x148,
    PageUp: 0x149, ArrowLeft: 0x14B, ArrowRight: 0x14D, End: 0x14F, ArrowDown: 0x150,
    PageDown: 0x151, Insert: 0x152, Delete: 0x153,
  };

  // --- Strings in and out of the core -----------------------------------
  function withString(text, use) {
    const size = K.lengthBytesUTF8(text) + 1;
    const pointer = K._malloc(size);
    K.stringToUTF8(text, pointer, size);
    try {
      return use(pointer);
    } finally {
      K._free(pointer);
    }
  }
  const text = (n) => K.UTF8ToString(K._korvex_text(n));
  const typeText = (s) => withString(s, (p) => K._korvex_type(p));
  const keyIndex = (name) => withString(name, (p) => K._korvex_key_index(p));

  // --- Language ---------------------------------------------------------
  function initialLanguage() {
    const stored = localStorage.getItem('korvex-language');
    if (stored === '0' || stored === '1') return Number(stored);
    return (navigator.language || 'fr').toLowerCase().startsWith('fr') ? 0 : 1;
  }
  function applyTexts() {
    document.documentElement.lang = K._korvex_language() === 1 ? 'en' : 'fr';
    document.title = text(T.title);
    for (const element of document.querySelectorAll('[data-text]'))
      element.textContent = text(Number(element.dataset.text));
    $('key-mode-button').textContent = text(K._korvex_type_by_character() ? T.byCharacter : T.byPosition);
    $('screen').setAttribute('aria-label', text(T.screenLabel));
    $('special-keys').setAttribute('aria-label', text(T.specialKeys));
  }

  // --- Storage (IndexedDB): the last tape and a snapshot -----------------
  // The database is opened once; writes are one transaction made at once,
  // so one started as the page goes away still gets its chance to commit.
  let db = null;
  const opened = new Promise((resolve) => {
    if (!window.indexedDB) return resolve(null);
    const request = indexedDB.open('korvex', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('state');
    request.onsuccess = () => resolve(db = request.result);
    request.onerror = () => resolve(null);
  });
  function store(values) {
    if (!db) return;
    try {
      const state = db.transaction('state', 'readwrite').objectStore('state');
      for (const [key, value] of Object.entries(values)) state.put(value, key);
    } catch (e) {
      // A full or closed store: the page goes on without it.
    }
  }
  async function fetchStored(key) {
    if (!(await opened)) return undefined;
    return new Promise((resolve) => {
      const request = db.transaction('state').objectStore('state').get(key);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(undefined);
    });
  }

  // --- Messages ---------------------------------------------------------
  let messageTimer = 0;
  function showMessage(s) {
    $('message').textContent = s;
    clearTimeout(messageTimer);
    messageTimer = setTimeout(() => { $('message').textContent = ''; }, 8000);
  }

  // --- Files ------------------------------------------------------------
  function safeName(name) {
    const base = name.split(/[\\/]/).pop().replace(/[^A-Za-z0-9._-]/g, '_');
    return base.replace(/^\.+/, '') || 'file';
  }
  function currentTape() {
    const length = K._korvex_tape_length();
    if (length < 0) return null;
    const data = K._korvex_tape_data();
    const path = K.UTF8ToString(K._korvex_tape_path());
    return { name: path.split('/').pop() || 'tape.k7', bytes: K.HEAPU8.slice(data, data + length) };
  }
  function openBytes(name, bytes) {
    const path = MEDIA + '/' + safeName(name);
    K.FS.writeFile(path, bytes);
    return withString(path, (p) => K._korvex_open(p)) === 1;
  }
  async function openFile(file) {
    if (!/\.(k7|sd|mrx|txt)$/i.test(file.name)) {
      showMessage(text(T.unknownFile) + ' ' + file.name);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      showMessage(text(T.unreadableFile) + ' ' + file.name);
      return;
    }
    if (!openBytes(file.name, bytes)) {
      showMessage(text(T.unreadableFile) + ' ' + file.name);
      return;
    }
    saveState(/\.sd$/i.test(file.name));
  }
  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  function snapshotBytes() {
    const path = '/tmp/korvex.mrx';
    if (!withString(path, (p) => K._korvex_save_snapshot(p))) return null;
    const bytes = K.FS.readFile(path);
    K.FS.unlink(path);
    return bytes;
  }
  function currentSd() {
    const path = K.UTF8ToString(K._korvex_sd_path());
    return path ? { name: path.split('/').pop(), bytes: K.FS.readFile(path) } : null;
  }
  // sdChanged: the SD image is stored too (it was opened, or the machine
  // wrote to it); it is large, so not every time.
  function saveState(sdChanged) {
    const values = {};
    if (K._korvex_sd_flush() || sdChanged === true) {
      const sd = currentSd();
      if (sd) values.sd = sd;
    }
    const snapshot = snapshotBytes();
    if (snapshot) values.snapshot = snapshot;
    const tape = currentTape();
    if (tape) values.tape = tape;
    store(values);
  }

  // --- Picture ----------------------------------------------------------
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  function fitCanvas() {
    const box = $('screen-box');
    const full = document.fullscreenElement === box;
    const width = full ? window.innerWidth : box.clientWidth;
    let height = window.innerHeight;
    if (!full) {
      for (const id of ['toolbar', 'special-keys'])
        height -= $(id).offsetHeight;
      height -= document.querySelector('footer').offsetHeight;
    }
    // Whole multiples of the 40-column picture, so every dot is a square
    // of screen pixels.
    const scale = Math.max(1, Math.floor(Math.min(width / 336, height / 270)));
    canvas.style.width = 336 * scale + 'px';
    canvas.style.height = 270 * scale + 'px';
  }
  // The picture is drawn only when the machine changed it, and only the
  // band of lines that changed; the image is a view of the core's memory,
  // made again only when its width or that memory changes.
  let image = null;
  let firstPicture = true;
  let pictureChanged = false;  // since the screen text was last read
  function drawPicture() {
    const rows = K._korvex_update_picture() >>> 0;
    if (rows === 0) return;
    const width = K._korvex_picture_width();
    const height = K._korvex_picture_height();
    if (canvas.width !== width) canvas.width = width;
    if (!image || image.width !== width || image.data.buffer !== K.HEAPU8.buffer) {
      const pixels = new Uint8ClampedArray(K.HEAPU8.buffer, K._korvex_picture(), width * height * 4);
      image = new ImageData(pixels, width, height);
    }
    const top = 31 - Math.clz32(rows & -rows);
    const bottom = 31 - Math.clz32(rows);
    context.putImageData(image, 0, 0, 0, top * 10, width, Math.min(height, (bottom + 1) * 10) - top * 10);
    pictureChanged = true;
    if (firstPicture) {
      firstPicture = false;
      document.body.dataset.firstPicture = String(Math.round(performance.now()));
    }
  }
  // The screen as text, read again only when the picture changed, at most
  // four times a second.
  let shownText = '';
  let textCheckedAt = -Infinity;
  function updateScreenText(now) {
    if (!pictureChanged || now - textCheckedAt < 250) return;
    textCheckedAt = now;
    pictureChanged = false;
    const s = K.UTF8ToString(K._korvex_screen_text()).replace(/ +$/gm, '').replace(/\n+$/, '\n');
    if (s !== shownText) {
      shownText = s;
      $('screen-text').textContent = s;
    }
  }

  // --- Sound ------------------------------------------------------------
  let audio = null;
  let queuedUntil = 0;  // audio clock time the queued sound ends
  function startAudio() {
    if (audio || !window.AudioContext) return;
    try {
      audio = new AudioContext();
    } catch (e) {
      audio = null;
      return;
    }
    audio.resume();
    $('hint').hidden = true;
  }
  // One beat's sound is gathered here and queued as one buffer. The one-bit
  // output sits off centre: a first-order high-pass at 15 Hz takes the
  // constant part away, so silence is silent, and a beat that stays silent
  // queues nothing (the audio graph then has nothing to play).
  const HIGH_PASS = 1 / (1 + 2 * Math.PI * 15 / SAMPLE_RATE);
  const SILENT = 1 / 4096;
  const beatSound = new Float32Array(SAMPLE_RATE / 4);
  let beatSoundLength = 0;
  let beatLoud = false;
  let lastIn = null;  // the filter starts from the first sample, without a click
  let lastOut = 0;
  function gatherSound(pointer, count) {
    count = Math.min(count, beatSound.length - beatSoundLength);
    const samples = K.HEAPU8.subarray(pointer, pointer + count);
    if (lastIn === null && count > 0) lastIn = (samples[0] - 128) / 256;
    for (let i = 0; i < count; ++i) {
      const x = (samples[i] - 128) / 256;
      lastOut = HIGH_PASS * (lastOut + x - lastIn);
      lastIn = x;
      beatSound[beatSoundLength + i] = lastOut;
      if (lastOut > SILENT || lastOut < -SILENT) beatLoud = true;
    }
    beatSoundLength += count;
  }
  function queueSound() {
    if (beatLoud) {
      const buffer = audio.createBuffer(1, beatSoundLength, SAMPLE_RATE);
      buffer.copyToChannel(beatSound.subarray(0, beatSoundLength), 0);
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start(queuedUntil);
    }
    queuedUntil += beatSoundLength / SAMPLE_RATE;
    beatSoundLength = 0;
    beatLoud = false;
  }

  // --- The clock --------------------------------------------------------
  // A timer beating at the machine's frame rate runs it: paced by the audio
  // clock while sound runs (the queue kept a little ahead of it), otherwise
  // by the time between beats. No animation frames are asked for, so a
  // still screen costs the browser nothing to present. Each korvex_run call
  // is one tick of the machine's run loop.
  // A running audio context costs the browser some CPU even when silent,
  // so after a few quiet seconds it is suspended and the timer paces the
  // machine; the first sound after that resumes it.
  const BEAT_MS = 20;
  const LEAD = 0.1;  // seconds of sound queued ahead
  const MAX_OWED = SAMPLE_RATE / 10;  // a late beat catches up at most this
  const QUIET_BEFORE_SUSPEND = 3 * SAMPLE_RATE;
  let lastTime = null;
  let owedSamples = 0;
  let speedSamples = 0;
  let speedSince = performance.now();
  let hiddenPause = false;
  let quietSamples = 0;
  let suspending = false;
  let resuming = false;
  function runMachine(now) {
    if (audio && audio.state === 'running' && !suspending && !resuming) {
      if (queuedUntil < audio.currentTime) queuedUntil = audio.currentTime + 0.02;
      let wanted = Math.ceil((audio.currentTime + LEAD - queuedUntil) * SAMPLE_RATE);
      while (wanted > 0 && beatSoundLength < beatSound.length) {
        const written = K._korvex_run(Math.min(wanted, 512));
        if (written === 0) break;  // nothing ran (paused): wait for the next beat
        gatherSound(K._korvex_samples(), written);
        wanted -= written;
        speedSamples += written;
      }
      quietSamples = beatLoud ? 0 : quietSamples + beatSoundLength;
      queueSound();
      if (quietSamples >= QUIET_BEFORE_SUSPEND) {
        suspending = true;
        audio.suspend().finally(() => { suspending = false; });
      }
      lastTime = null;
      return;
    }
    if (lastTime !== null) owedSamples = Math.min(owedSamples + (now - lastTime) * SAMPLE_RATE / 1000, MAX_OWED);
    lastTime = now;
    while (owedSamples >= 1) {
      const written = K._korvex_run(Math.min(Math.floor(owedSamples), 512));
      if (written === 0) {  // nothing ran (paused): nothing is owed
        owedSamples = 0;
        break;
      }
      if (audio) gatherSound(K._korvex_samples(), written);
      owedSamples -= written;
      speedSamples += written;
    }
    if (audio && (beatLoud || resuming)) {
      // Sound again: queued from now while the context wakes up.
      if (!resuming) {
        resuming = true;
        quietSamples = 0;
        queuedUntil = audio.currentTime + 0.02;
        audio.resume().finally(() => { resuming = false; });
      }
      queueSound();
    } else {
      beatSoundLength = 0;
      beatLoud = false;
    }
  }
  // Only changes reach the document, so a still page is not laid out again.
  function setText(element, s) {
    if (element.textContent !== s) element.textContent = s;
  }
  function updateSpeed(now) {
    if (now - speedSince < 1000) return;
    let s;
    if (K._korvex_paused()) {
      s = text(T.paused);
    } else {
      const percent = Math.round(speedSamples / SAMPLE_RATE / ((now - speedSince) / 1000) * 100);
      s = text(T.speed).replace('%d', percent).replace('%%', '%');
    }
    setText($('speed'), s);
    setText($('status'), K.UTF8ToString(K._korvex_status()));
    speedSamples = 0;
    speedSince = now;
  }
  function beat() {
    if (document.hidden) return;
    const now = performance.now();
    if (padsConnected > 0) pollGamepads();
    runMachine(now);
    if (K._korvex_take_frame()) drawPicture();
    updateScreenText(now);
    updateSpeed(now);
    const warning = K._korvex_take_warning();
    if (K.HEAPU8[warning] !== 0) showMessage(K.UTF8ToString(warning));
  }

  // --- Keys -------------------------------------------------------------
  // Keys down, by KeyboardEvent.code: what their press gave the machine.
  const held = new Map();  // code -> { scan } or { character }
  function keyDown(e) {
    if (e.target instanceof HTMLInputElement) return;
    startAudio();
    if (e.metaKey) return;
    if (e.repeat || held.has(e.code)) {
      if (held.has(e.code)) e.preventDefault();
      return;  // the machine repeats a held key itself
    }
    const scan = SCAN_CODES[e.code];
    // The keypad keys the key map uses are the joysticks: they stay at their
    // place.
    const joystickKey = e.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD && scan !== undefined &&
      K._korvex_pc_key_mapped(scan);
    if (K._korvex_type_by_character() && !e.ctrlKey && !joystickKey) {
      // The host's Shift only chooses the character; a dead key waits for
      // the letter it makes.
      if (e.key === 'Shift' || e.key === 'Dead') return;
      const characters = [...e.key];
      if (characters.length === 1 && characters[0] >= ' ') {
        e.preventDefault();
        const character = characters[0].codePointAt(0);
        if (K._korvex_character_key(character, 0)) held.set(e.code, { character });
        return;
      }
    }
    // By position, and in both modes the keys that type no character (RET,
    // arrows, DELTA, CTRL) and the joysticks.
    if (scan === undefined || (e.ctrlKey && e.altKey && !e.getModifierState('AltGraph'))) return;
    e.preventDefault();
    held.set(e.code, { scan });
    K._korvex_pc_key(scan, 0);
  }
  function keyUp(e) {
    const down = held.get(e.code);
    if (down === undefined) return;
    held.delete(e.code);
    if (down.scan !== undefined) K._korvex_pc_key(down.scan, 1);
    else K._korvex_character_key(down.character, 1);
    e.preventDefault();
  }
  function releaseAllKeys() {
    held.clear();
    K._korvex_release_keys();
    for (const button of document.querySelectorAll('#special-keys [aria-pressed="true"]'))
      button.setAttribute('aria-pressed', 'false');
  }

  function setUpSpecialKeys() {
    for (const button of document.querySelectorAll('#special-keys button')) {
      const index = keyIndex(button.dataset.key);
      if (index < 0) continue;
      if (button.dataset.latch) {
        // Held until pressed again, so it can be combined on a touch screen.
        button.addEventListener('click', () => {
          const down = button.getAttribute('aria-pressed') !== 'true';
          button.setAttribute('aria-pressed', String(down));
          K._korvex_key(index, down ? 0 : 1);
        });
        continue;
      }
      let down = false;
      const release = () => {
        if (!down) return;
        down = false;
        K._korvex_key(index, 1);
      };
      button.addEventListener('pointerdown', (e) => {
        startAudio();
        e.preventDefault();
        down = true;
        K._korvex_key(index, 0);
      });
      for (const kind of ['pointerup', 'pointerleave', 'pointercancel']) button.addEventListener(kind, release);
      // A keyboard's Enter or Space on the button: a short press.
      button.addEventListener('click', (e) => {
        if (e.detail !== 0) return;
        K._korvex_key(index, 0);
        K._korvex_key(index, 1);  // the core holds it down long enough
      });
    }
  }

  // --- Joysticks (Gamepad API) --------------------------------------------
  // Polled each beat once a pad has said it is there; only changes are
  // passed on, so an idle pad leaves the keys alone.
  let padsConnected = 0;
  const padState = new Int32Array([-1, -1, -1, -1, -1, -1]);  // x, y, fire per joystick
  function pollGamepads() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let j = 0;
    for (let n = 0; n < pads.length && j < 2; ++n) {
      const pad = pads[n];
      if (!pad || !pad.connected) continue;
      const pressed = (b) => pad.buttons[b] !== undefined && pad.buttons[b].pressed;
      let x = pad.axes.length > 0 ? pad.axes[0] : 0;
      let y = pad.axes.length > 1 ? pad.axes[1] : 0;
      if (pressed(14)) x = -1;
      if (pressed(15)) x = 1;
      if (pressed(12)) y = -1;
      if (pressed(13)) y = 1;
      const fire = pressed(0) || pressed(1) ? 1 : 0;
      const toRange = (v) => Math.max(0, Math.min(65535, Math.round((v + 1) * 32767.5)));
      x = toRange(x);
      y = toRange(y);
      if (x !== padState[3 * j] || y !== padState[3 * j + 1] || fire !== padState[3 * j + 2]) {
        padState[3 * j] = x;
        padState[3 * j + 1] = y;
        padState[3 * j + 2] = fire;
        K._korvex_joystick(j, x, y, fire);
      }
      ++j;
    }
  }
  window.addEventListener('gamepadconnected', () => { ++padsConnected; });
  window.addEventListener('gamepaddisconnected', () => {
    padsConnected = Math.max(0, padsConnected - 1);
    // A pad gone leaves its joystick centred, fire up.
    for (let j = 0; j < 2; ++j) {
      if (padState[3 * j] < 0) continue;
      padState.fill(-1, 3 * j, 3 * j + 3);
      K._korvex_joystick(j, 32767, 32767, 0);
    }
  });

  // --- Text from the address ------------------------------------------------
  // ?type=... or #type=..., percent-encoded ('+' stays a plus); line feeds
  // become RET.
  function addressText() {
    for (const part of [location.search.slice(1), location.hash.slice(1)]) {
      for (const pair of part.split('&')) {
        if (!pair.startsWith('type=')) continue;
        try {
          return decodeURIComponent(pair.slice(5)).replace(/\r?\n/g, '\r');
        } catch (e) {
          return null;
        }
      }
    }
    return null;
  }

  // --- Start ----------------------------------------------------------------
  K.FS.mkdir(MEDIA);
  K._korvex_start(initialLanguage());
  K._korvex_set_type_by_character(localStorage.getItem('korvex-keys') === '1' ? 1 : 0);
  applyTexts();
  const typed = addressText();
  if (typed) typeText(typed);
  // A link with text to type starts a fresh machine; otherwise the last
  // session's tape and snapshot come back, over the machine already running
  // (the storage answers in its own time).
  async function resume() {
    // The SD image first: it turns the interface on, with a cold start.
    const sd = await fetchStored('sd');
    if (sd && sd.name && sd.bytes) openBytes(sd.name, sd.bytes);
    const tape = await fetchStored('tape');
    if (tape && tape.name && tape.bytes) openBytes(tape.name, tape.bytes);
    const snapshot = await fetchStored('snapshot');
    if (snapshot && openBytes('resume.mrx', snapshot)) showMessage(text(T.resumed));
  }
  if (K._korvex_tape_length() < 0) openBytes('tape.k7', new Uint8Array(0));  // a blank tape
  if (typed === null) resume();

  $('open-button').addEventListener('click', () => $('file-input').click());
  $('file-input').addEventListener('change', (e) => {
    const file = e.target.files[0];
    if (file) openFile(file);
    e.target.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (file) openFile(file);
  });
  $('reset-button').addEventListener('click', () => K._korvex_reset());
  $('program-reset-button').addEventListener('click', () => K._korvex_program_reset());
  $('pause-button').addEventListener('click', () => {
    const paused = !K._korvex_paused();
    releaseAllKeys();
    K._korvex_set_pause(paused ? 1 : 0);
    $('pause-button').setAttribute('aria-pressed', String(paused));
    // A paused machine is a moment worth keeping.
    if (paused) saveState();
  });
  $('fullscreen-button').addEventListener('click', () => {
    const box = $('screen-box');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (box.requestFullscreen) box.requestFullscreen();
  });
  $('save-tape-button').addEventListener('click', () => {
    const tape = currentTape();
    if (!tape) return showMessage(text(T.noTape));
    download(new Blob([tape.bytes], { type: 'application/octet-stream' }), tape.name);
  });
  $('save-snapshot-button').addEventListener('click', () => {
    const bytes = snapshotBytes();
    if (bytes) download(new Blob([bytes], { type: 'application/octet-stream' }), 'korvex.mrx');
  });
  $('save-png-button').addEventListener('click', () => {
    canvas.toBlob((blob) => blob && download(blob, 'korvex.png'), 'image/png');
  });
  $('key-mode-button').addEventListener('click', () => {
    releaseAllKeys();
    const byCharacter = K._korvex_type_by_character() ? 0 : 1;
    K._korvex_set_type_by_character(byCharacter);
    localStorage.setItem('korvex-keys', String(byCharacter));
    applyTexts();
  });
  $('language-button').addEventListener('click', () => {
    const language = K._korvex_language() === 1 ? 0 : 1;
    K._korvex_set_language(language);
    localStorage.setItem('korvex-language', String(language));
    applyTexts();
  });
  // Buttons give the keyboard back to the machine once clicked.
  for (const button of document.querySelectorAll('#toolbar button'))
    button.addEventListener('click', () => button.blur());
  document.addEventListener('keydown', keyDown);
  document.addEventListener('keyup', keyUp);
  document.addEventListener('pointerdown', startAudio);
  document.addEventListener('paste', (e) => {
    const s = e.clipboardData && e.clipboardData.getData('text');
    if (s) typeText(s.replace(/\r?\n/g, '\r'));
  });
  window.addEventListener('blur', releaseAllKeys);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      hiddenPause = !K._korvex_paused();
      if (hiddenPause) K._korvex_set_pause(1);
      releaseAllKeys();
      saveState();
    } else {
      if (hiddenPause) K._korvex_set_pause(0);
      hiddenPause = false;
      lastTime = null;
    }
  });
  window.addEventListener('pagehide', saveState);
  setInterval(() => { if (!document.hidden) saveState(); }, 5000);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  setUpSpecialKeys();
  fitCanvas();
  document.body.dataset.ready = '1';
  setInterval(beat, BEAT_MS);
})();
