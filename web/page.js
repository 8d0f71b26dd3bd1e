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
    resumed: 19, screenLabel: 20, specialKeys: 21, keyLeft: 22, keyUp: 23, keyDown: 24, keyRight: 25,
    keyboardHint: 26, badAddress: 27, saveSd: 28, noSd: 29, share: 30, shareCopied: 31, noProgram: 32,
    tapeTooLarge: 33, touchKeyboard: 34, typeHere: 35, rewind: 36, nothingToRewind: 37, toolbar: 38, shareTape: 39,
  };

  const SAMPLE_RATE = 20000;
  const MEDIA = '/media';
  const STATE_KEY = 'korvex-state';
  const MEDIA_KEY = 'korvex-media';
  const LINK_TAPE_BYTES = 16384;  // the largest tape a link carries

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
    for (const element of document.querySelectorAll('[data-label]'))
      element.setAttribute('aria-label', text(Number(element.dataset.label)));
    $('type-field').placeholder = text(T.typeHere);
    $('key-mode-button').textContent = text(K._korvex_type_by_character() ? T.byCharacter : T.byPosition);
  }

  // --- Storage ------------------------------------------------------------
  // The machine state is small and goes to localStorage, whose writes are
  // done when setItem returns: it is written as the page goes away (and
  // every few seconds, should the browser end without saying so), so a
  // reload goes on where the machine was. The media are large and go to
  // IndexedDB, once each time they change; a write started as the page goes
  // away may never finish, so they are not left for then.
  let db = null;
  const opened = new Promise((resolve) => {
    if (!window.indexedDB) return resolve(null);
    const request = indexedDB.open('korvex', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('state');
    request.onsuccess = () => resolve(db = request.result);
    request.onerror = () => resolve(null);
  });
  async function store(values, cleaning = false) {
    if (!(await opened)) return;
    try {
      const state = db.transaction('state', 'readwrite').objectStore('state');
      for (const [key, value] of Object.entries(values)) {
        if (value === null) state.delete(key);
        else state.put(value, key);
      }
      // Whether there is anything to read back at the next start.
      if (!cleaning) localStorage.setItem(MEDIA_KEY, '1');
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
  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(s) {
    const binary = atob(s);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  function withBytes(bytes, use) {
    const pointer = K._malloc(Math.max(1, bytes.length));
    K.HEAPU8.set(bytes, pointer);
    try {
      return use(pointer);
    } finally {
      K._free(pointer);
    }
  }

  // --- Messages ---------------------------------------------------------
  let messageTimer = 0;
  function showMessage(s) {
    $('message').textContent = s;
    clearTimeout(messageTimer);
    messageTimer = setTimeout(() => { $('message').textContent = ''; }, 8000);
  }

  // --- Files ------------------------------------------------------------
  // The name a file gets in the core's file system: any name the user has,
  // shortened and with its kind kept (the core's paths are short).
  function safeName(name) {
    const base = name.split(/[\\/]/).pop().replace(/[^A-Za-z0-9._-]/g, '_');
    const dot = base.lastIndexOf('.');
    const kind = dot >= 0 ? base.slice(dot).slice(0, 8) : '';
    const stem = (dot >= 0 ? base.slice(0, dot) : base).replace(/^\.+/, '').slice(0, 64);
    return (stem || 'file') + kind;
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
  // Files opened, refused ones too: a count for whoever waits for one.
  let filesOpened = 0;
  async function openFile(file) {
    await openOneFile(file);
    document.body.dataset.files = String(++filesOpened);
  }
  async function openOneFile(file) {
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
    storeMedia(true);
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
  // The media, stored when opened and when the machine changed them.
  let storedTape = '';
  function storeMedia(opened) {
    const values = {};
    const sdWritten = K._korvex_sd_flush();
    if (sdWritten || opened) values.sd = currentSd();
    // A tape the machine wrote to moves its position: stored once each
    // time that changed.
    const tapeMark = K._korvex_tape_modified() ? `${K._korvex_tape_length()}:${K._korvex_tape_position()}` : '';
    if (opened || (tapeMark && tapeMark !== storedTape)) values.tape = currentTape();
    storedTape = tapeMark;
    if (Object.keys(values).length) store(values);
  }
  function saveMachineState() {
    const length = K._korvex_state_capture();
    if (length <= 0) return;
    const data = K._korvex_state_data();
    try {
      localStorage.setItem(STATE_KEY, toBase64(K.HEAPU8.subarray(data, data + length)));
    } catch (e) {
      // Storage full or refused: the page goes on without it.
    }
  }
  function saveState() {
    saveMachineState();
    storeMedia(false);
  }

  // --- Picture ----------------------------------------------------------
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  // The canvas is shown at whole multiples of the emulated dot in device
  // pixels: the 40-column picture at the largest that fits, the 80-column
  // one (dots two thirds as wide) as near that width as whole multiples
  // allow, lines as high.
  function fitCanvas() {
    const box = $('screen-box');
    const full = document.fullscreenElement === box;
    const width = full ? window.innerWidth : box.clientWidth;
    let height = window.innerHeight;
    if (!full) {
      height -= $('toolbar').offsetHeight + document.querySelector('footer').offsetHeight;
      // The keys under the screen, or beside it on a phone on its side.
      if ($('special-keys').offsetTop > box.offsetTop) height -= $('special-keys').offsetHeight;
    }
    const ratio = window.devicePixelRatio || 1;
    const pixelsWide = Math.floor(width * ratio);
    const pixelsHigh = Math.floor(height * ratio);
    let scale = Math.floor(Math.min(pixelsWide / 336, pixelsHigh / 270));
    let across = scale;
    if (canvas.width !== 336)
      across = Math.min(Math.max(1, Math.round(scale * 336 / canvas.width)), Math.floor(pixelsWide / canvas.width));
    let shownWidth = canvas.width * across;
    if (scale < 1 || across < 1) {
      // Too small a screen for one device pixel a dot: the whole picture
      // in its own shape, as sharp as it can be.
      scale = Math.min(pixelsWide / 336, pixelsHigh / 270);
      shownWidth = 336 * scale;
    }
    canvas.style.width = shownWidth / ratio + 'px';
    canvas.style.height = 270 * scale / ratio + 'px';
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
    if (canvas.width !== width) {
      canvas.width = width;
      fitCanvas();
    }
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
    // Whether text is still being typed, for whoever waits for it to end.
    const typing = K._korvex_typing() ? '1' : '0';
    if (document.body.dataset.typing !== typing) document.body.dataset.typing = typing;
  }
  function rewind() {
    if (!K._korvex_rewind()) showMessage(text(T.nothingToRewind));
    lastTime = null;
  }

  // --- Keys -------------------------------------------------------------
  // Keys down, by KeyboardEvent.code: what their press gave the machine.
  const held = new Map();  // code -> { scan } or { character }
  // The machine has the keyboard while the screen (or nothing) has the
  // focus; Escape hands it to the toolbar, where Tab, Enter and Space do
  // what they do on any page, and Escape or a click on the screen hands it
  // back.
  const machineHasKeys = (target) => target === canvas || target === document.body ||
    target === document.documentElement || target === null;
  function giveKeysToMachine() {
    canvas.focus({ preventScroll: true });
  }
  function keyDown(e) {
    if (!machineHasKeys(e.target)) {
      if (e.key === 'Escape') {
        e.preventDefault();
        giveKeysToMachine();
      }
      return;
    }
    startAudio();
    if (e.metaKey) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      releaseAllKeys();
      document.querySelector('#toolbar button').focus();
      return;
    }
    // Paste (Ctrl+V, Shift+Insert): the browser's own paste event follows,
    // in both key modes; what the machine holds is let go first.
    if ((e.ctrlKey && !e.altKey && (e.code === 'KeyV' || e.key === 'v' || e.key === 'V')) ||
        (e.shiftKey && e.code === 'Insert')) {
      releaseAllKeys();
      return;
    }
    if (e.altKey && e.code === 'Backspace' && !e.ctrlKey) {
      e.preventDefault();
      if (!e.repeat) rewind();
      return;
    }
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
    for (const button of document.querySelectorAll('#special-keys button[data-key]')) {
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

  // A key pressed and let go (the core holds it down long enough).
  function tapKey(name) {
    const index = keyIndex(name);
    if (index < 0) return;
    K._korvex_key(index, 0);
    K._korvex_key(index, 1);
  }
  // The text field for touch screens: it brings up the system's keyboard,
  // and what is written in it is typed through the keyboard simulation
  // (words an input method composes once they are done); Enter is RET,
  // and Backspace in the empty field the VG5000's DELTA.
  function setUpTypeField() {
    const field = $('type-field');
    const flush = () => {
      if (!field.value) return;
      typeText(field.value);
      field.value = '';
    };
    field.addEventListener('input', (e) => { if (!e.isComposing) flush(); });
    field.addEventListener('compositionend', flush);
    field.addEventListener('keydown', (e) => {
      if (e.isComposing) return;
      if (e.key === 'Enter') {
        e.preventDefault();
        flush();
        typeText('\r');
      } else if (e.key === 'Backspace' && field.value === '') {
        e.preventDefault();
        tapKey('DELTA');
      }
    });
    $('touch-keyboard-button').addEventListener('click', () => {
      field.hidden = !field.hidden;
      $('touch-keyboard-button').setAttribute('aria-pressed', String(!field.hidden));
      if (!field.hidden) field.focus();
      fitCanvas();
    });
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

  // --- Links ----------------------------------------------------------------
  // ?type=... or #type=..., percent-encoded ('+' stays a plus), is typed;
  // line feeds become RET. #tape=... (base64, plain or URL-safe) is a tape
  // of at most 16 KB, loaded and run. Either starts a fresh machine.
  function readAddress() {
    const found = { type: null, tape: null, error: false, any: false };
    for (const part of [location.search.slice(1), location.hash.slice(1)]) {
      for (const pair of part.split('&')) {
        const equals = pair.indexOf('=');
        const key = pair.slice(0, equals);
        if (equals < 0 || (key !== 'type' && key !== 'tape')) continue;
        found.any = true;
        try {
          const value = decodeURIComponent(pair.slice(equals + 1));
          if (key === 'type') {
            found.type = (found.type || '') + value.replace(/\r?\n/g, '\r');
          } else {
            const bytes = fromBase64(value.replace(/-/g, '+').replace(/_/g, '/').replace(/\s/g, ''));
            if (bytes.length > LINK_TAPE_BYTES) throw new RangeError('tape too large');
            found.tape = bytes;
          }
        } catch (e) {
          found.error = true;
        }
      }
    }
    return found;
  }
  function linkTo(fragment) {
    return location.origin + location.pathname + '#' + fragment;
  }
  async function share(tapeLink) {
    let link;
    if (tapeLink) {
      const tape = currentTape();
      if (!tape || tape.bytes.length === 0) return showMessage(text(T.noTape));
      if (tape.bytes.length > LINK_TAPE_BYTES) return showMessage(text(T.tapeTooLarge));
      link = linkTo('tape=' + toBase64(tape.bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, ''));
    } else {
      const program = K.UTF8ToString(K._korvex_program_text());
      if (!program) return showMessage(text(T.noProgram));
      link = linkTo('type=' + encodeURIComponent(program));
    }
    try {
      await navigator.clipboard.writeText(link);
    } catch (e) {
      // No clipboard for the page: the link is in the message to copy.
    }
    showMessage(text(T.shareCopied) + ' ' + link);
  }

  // --- Start ----------------------------------------------------------------
  K.FS.mkdir(MEDIA);
  K._korvex_start(initialLanguage());
  K._korvex_set_type_by_character(localStorage.getItem('korvex-keys') === '1' ? 1 : 0);
  applyTexts();
  const address = readAddress();
  if (address.error) showMessage(text(T.badAddress));
  if (address.tape && !openBytes('link.k7', address.tape)) showMessage(text(T.unreadableFile) + ' #tape');
  if (K._korvex_tape_length() < 0) openBytes('tape.k7', new Uint8Array(0));  // a blank tape
  if (address.type) typeText(address.type);
  if (address.tape) typeText('CLOAD\rRUN\r');
  // A link starts a fresh machine, which a reload then goes on with;
  // otherwise the last session's media and machine come back before the
  // machine runs.
  async function resume() {
    // A storage that does not answer is given up after a while.
    const media = localStorage.getItem(MEDIA_KEY) !== '1' ? [] : await Promise.race([
      Promise.all([fetchStored('sd'), fetchStored('tape')]), new Promise((done) => setTimeout(() => done([]), 3000))]);
    const [sd, tape] = media;
    // The SD image first: it turns the interface on, with a cold start.
    if (sd && sd.name && sd.bytes) openBytes(sd.name, sd.bytes);
    if (tape && tape.name && tape.bytes) openBytes(tape.name, tape.bytes);
    let resumed = false;
    try {
      const state = localStorage.getItem(STATE_KEY);
      if (state) {
        const bytes = fromBase64(state);
        resumed = withBytes(bytes, (p) => K._korvex_state_restore(p, bytes.length)) === 1;
      }
    } catch (e) {
      // A damaged or unreadable state: the fresh machine goes on.
    }
    if (resumed) showMessage(text(T.resumed));
    storedTape = K._korvex_tape_modified() ? `${K._korvex_tape_length()}:${K._korvex_tape_position()}` : '';
  }
  if (address.any) {
    storeMedia(true);
    saveMachineState();
    history.replaceState(null, '', location.pathname);
  } else {
    await resume();
  }
  document.body.dataset.resumedFrames = String(K._korvex_frames());
  store({ snapshot: null }, true);  // what pages before this one kept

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
  $('rewind-button').addEventListener('click', rewind);
  $('share-button').addEventListener('click', () => share(false));
  $('share-tape-button').addEventListener('click', () => share(true));
  $('save-sd-button').addEventListener('click', () => {
    K._korvex_sd_flush();
    const sd = currentSd();
    if (!sd) return showMessage(text(T.noSd));
    download(new Blob([sd.bytes], { type: 'application/octet-stream' }), sd.name);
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
  // Buttons clicked give the keyboard back to the machine; one activated
  // from the keyboard keeps the focus, for the next.
  for (const button of document.querySelectorAll('#toolbar button'))
    button.addEventListener('click', (e) => { if (e.detail !== 0) giveKeysToMachine(); });
  $('screen-box').addEventListener('pointerdown', () => giveKeysToMachine());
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
  document.addEventListener('freeze', saveState);
  setInterval(() => { if (!document.hidden) storeMedia(false); }, 1000);
  setInterval(() => { if (!document.hidden) saveMachineState(); }, 5000);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  setUpSpecialKeys();
  setUpTypeField();
  fitCanvas();
  // Files the system hands an installed page.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (launch) => {
      for (const handle of launch.files || []) openFile(await handle.getFile());
    });
  }
  // Offline: the service worker keeps the page's files.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
      .then(() => { document.body.dataset.offline = '1'; }, () => {});
  }
  // The machine's picture count, for a check of where a reload resumes.
  window.korvexFrames = () => K._korvex_frames();
  giveKeysToMachine();
  document.body.dataset.ready = '1';
  setInterval(beat, BEAT_MS);
})();
