// The page in Debian's headless Chromium: served from a throwaway port on
// 127.0.0.1, checked once through --dump-dom with virtual time (boot, text
// from the address) and then driven by puppeteer-core. Every wait is for
// something the page shows or signals (a screen line, a data- attribute of
// its body, a file), with a generous cap.
//   node browser_test.mjs PAGE_DIR
import { execFile, execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumFlags, servePage } from './serve.mjs';

const pageDir = resolve(process.argv[2] || 'build-web/web');
const dataDir = new URL('data/', import.meta.url).pathname;
const chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const served = await servePage(pageDir);
const base = served.url;

const profiles = [];
function profile() {
  const dir = mkdtempSync(join(tmpdir(), 'korvex-chromium-'));
  profiles.push(dir);
  return dir;
}
const flags = () => chromiumFlags(profile());

let failures = 0;
function check(name, ok, detail) {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}` + (process.env.KORVEX_TIMES ? ` [${Math.round(performance.now() / 1000)} s]` : ""));
  if (!ok) {
    failures += 1;
    console.log(detail);
  }
}

// The #screen-text element of a page dumped after some virtual seconds (the
// browser runs beside this process, whose server must keep answering).
async function dumpedScreenText(url, budget) {
  const dom = await new Promise((done) => {
    execFile(chromium, [...flags(), '--headless=new', `--virtual-time-budget=${budget}`, '--dump-dom', url],
      { encoding: 'utf8', timeout: 120000, maxBuffer: 1 << 24 }, (error, stdout) => done(stdout || ''));
  });
  const match = /<pre id="screen-text"[^>]*>([\s\S]*?)<\/pre>/.exec(dom);
  return match ? match[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&') : '';
}
const lines = (text) => text.split('\n').map((l) => l.trimEnd());

// What the page signals.
const screenText = (page) => page.$eval('#screen-text', (e) => e.textContent);
const ready = (page) => page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 30000 });
// Nothing left to type (the address's text, a file, a paste).
const typed = (page) => page.waitForFunction(() => document.body.dataset.typing === '0', { timeout: 30000 })
  .then(() => true, () => false);
const waitForLine = (page, wanted, ms = 20000) => page.waitForFunction(
  (w) => document.getElementById('screen-text').textContent.split('\n').some((l) => l.trimEnd() === w),
  { timeout: ms, polling: 50 }, wanted).then(() => true, () => false);
const waitForLineMatching = (page, pattern, ms = 20000) => page.waitForFunction(
  (source) => new RegExp(source, 'm').test(document.getElementById('screen-text').textContent),
  { timeout: ms, polling: 50 }, pattern.source).then(() => true, () => false);
const message = (page) => page.$eval('#message', (e) => e.textContent);
async function open(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await ready(page);
  return page;
}
async function typeLine(page, line) {
  await page.keyboard.type(line, { delay: 30 });
  await page.keyboard.press('Enter', { delay: 30 });
}
// The files the browser downloads go to dir; resolves to the next one's path.
async function downloads(browser, dir) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
  const names = new Map();
  const waiting = [];
  session.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed' && waiting.length) waiting.shift()(join(dir, names.get(e.guid)));
  });
  return () => new Promise((done, fail) => {
    waiting.push(done);
    setTimeout(() => fail(new Error('no download')), 20000);
  });
}
const link = (url) => url.replace(/\?.*$/, '');

try {
  const boot = await dumpedScreenText(base, 5000);
  check('boot: the banner and Ok in #screen-text',
    /Korvex BASIC/.test(boot) && lines(boot).includes('Ok'), boot);

  const typedText = await dumpedScreenText(`${base}?type=PRINT%206*7%0D`, 5000);
  const typedLines = lines(typedText);
  const at = typedLines.indexOf('PRINT 6*7');
  check('?type=: the line is typed and gives 42', at >= 0 && typedLines[at + 1] === ' 42', typedText);

  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags() });
  try {
    const page = await browser.newPage();
    await page.goto(base);
    await ready(page);
    check('puppeteer: the machine boots', await waitForLine(page, 'Ok'), await screenText(page));

    // The full-screen button (a click is the user gesture the browser asks
    // for) puts the screen's box in full screen, the canvas scaled up by a
    // whole multiple that fits the screen.
    const canvasBox = () => page.$eval('#screen', (e) => {
      const r = e.getBoundingClientRect();
      const box = document.getElementById('screen-box').getBoundingClientRect();
      return { width: r.width, height: r.height, pixels: e.width, lines: e.height, innerWidth, innerHeight,
        boxWidth: box.width, boxHeight: box.height };
    });
    const windowed = await canvasBox();
    await page.click('#fullscreen-button');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 }).catch(() => {});
    await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width !== w,
      { timeout: 5000 }, windowed.width).catch(() => {});
    const full = await page.evaluate(() => {
      const e = document.fullscreenElement;
      return e ? { id: e.id, holdsCanvas: e.contains(document.getElementById('screen')) } : null;
    });
    const fullBox = await canvasBox();
    const scale = fullBox.width / 336;
    check('the full-screen button makes the screen box holding the canvas the full-screen element',
      full !== null && full.id === 'screen-box' && full.holdsCanvas, JSON.stringify(full));
    check('in full screen the canvas is the largest whole multiple that fits',
      Number.isInteger(scale) && fullBox.height === 270 * scale && fullBox.width <= fullBox.innerWidth &&
      fullBox.height <= fullBox.innerHeight &&
      (336 * (scale + 1) > fullBox.innerWidth || 270 * (scale + 1) > fullBox.innerHeight) &&
      fullBox.width >= windowed.width, JSON.stringify({ windowed, fullBox }));
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 }).catch(() => {});

    // Keys by position: these PC keys sit where the VG5000's P, R, I, N, T,
    // 7, +, 6 and RET are (the VG5000 keyboard is AZERTY, but these letters
    // do not move).
    await page.click('#screen');
    for (const code of ['KeyP', 'KeyR', 'KeyI', 'KeyN', 'KeyT', 'Space', 'Digit7', 'Equal', 'Digit6', 'Enter'])
      await page.keyboard.press(code, { delay: 80 });
    check('keys by position reach the machine', await waitForLine(page, ' 13', 10000), await screenText(page));

    // Both widths of dot shown at whole multiples of the canvas, the
    // 80-column picture fitting where the 40-column one does.
    for (const columns of [80, 40]) {
      await typeLine(page, `SCREEN ${columns}`);
      const pixels = columns === 80 ? 504 : 336;
      await page.waitForFunction((p) => document.getElementById('screen').width === p, { timeout: 10000 }, pixels)
        .catch(() => {});
      const box = await canvasBox();
      check(`${columns} columns: the canvas is shown at whole multiples of its pixels`,
        box.pixels === pixels && Number.isInteger(box.width / pixels) && Number.isInteger(box.height / 270) &&
        box.width <= box.boxWidth && box.width >= box.boxWidth / 4, JSON.stringify(box));
    }

    // Keys by character: the host's characters whatever the layout. Lower
    // case gives the VG5000's capitals; '*' is Shift+8 on this (US) layout
    // but its own key alone on the VG5000, and '*' on the keypad is a
    // character too (the keypad keys the key map leaves free type).
    await page.click('#key-mode-button');
    await page.keyboard.type('print 5', { delay: 40 });
    await page.keyboard.down('Shift');
    await page.keyboard.press('Digit8', { delay: 40 });
    await page.keyboard.up('Shift');
    await page.keyboard.type('5', { delay: 40 });
    await page.keyboard.press('NumpadMultiply', { delay: 40 });
    await page.keyboard.type('2', { delay: 40 });
    await page.keyboard.press('Enter', { delay: 40 });
    check('keys by character reach the machine', await waitForLine(page, ' 50', 10000), await screenText(page));

    // A tape through the file input, then a text file that loads and runs it.
    const files = profile();
    const input = await page.$('#file-input');
    const status = () => page.$eval('#status', (e) => e.textContent);
    await input.uploadFile(join(dataDir, 'program.k7'));
    await page.waitForFunction(() => /program\.k7/i.test(document.getElementById('status').textContent),
      { timeout: 10000 }).catch(() => {});
    await input.uploadFile(join(dataDir, 'load.txt'));
    check('a tape opened through the file input loads and runs',
      await waitForLine(page, 'FROM TAPE 42'), await screenText(page));

    // Any name: the longest a file system takes, or only the extension; a
    // file the machine refuses leaves the tape in the deck.
    const nameCases = [
      { name: `${'t'.repeat(250)}.k7`, loads: true, status: /t{20}.*\.k7/i },
      { name: '.k7', loads: true, status: /file\.k7/i },
      { name: 'broken.mrx', bytes: Buffer.from('not a snapshot'), loads: false, status: /file\.k7/i },
    ];
    for (const c of nameCases) {
      const path = join(files, c.name);
      if (c.bytes) writeFileSync(path, c.bytes);
      else copyFileSync(join(dataDir, 'program.k7'), path);
      await page.evaluate(() => { document.getElementById('message').textContent = ''; });
      const opened = await page.evaluate(() => Number(document.body.dataset.files || 0));
      await input.uploadFile(path);
      await page.waitForFunction((n) => Number(document.body.dataset.files) > n, { timeout: 10000 }, opened)
        .catch(() => {});
      const shown = await page.waitForFunction((source) => new RegExp(source, 'i')
        .test(document.getElementById('status').textContent), { timeout: 10000 }, c.status.source)
        .then(() => true, () => false);
      let works = shown;
      if (c.loads) {
        await page.click('#screen');
        await typeLine(page, 'CLS');
        await page.waitForFunction(() => !document.getElementById('screen-text').textContent.includes('FROM TAPE'),
          { timeout: 10000 }).catch(() => {});
        await typeLine(page, 'CLOAD');
        await typeLine(page, 'RUN');
        works = works && await waitForLine(page, 'FROM TAPE 42');
      } else {
        works = works && /broken\.mrx/.test(await message(page));
      }
      check(`a file named ${c.name.length > 20 ? `${c.name.length} characters long` : `'${c.name}'`} ` +
        (c.loads ? 'loads' : 'is refused and the tape stays'), works,
        `status '${await status()}', message '${await message(page)}'\n${await screenText(page)}`);
    }

    // An SD image turns the VY5040 interface on and starts again with its
    // DOS; the image downloads as it is.
    await input.uploadFile(join(dataDir, 'disk.sd'));
    await input.uploadFile(join(dataDir, 'dir.txt'));
    check('an SD image through the file input is the DOS\'s disk',
      await waitForLine(page, '0 files, 7 sectors free'), await screenText(page));
    const downloadDir = profile();
    const nextDownload = await downloads(browser, downloadDir);
    const sdDownload = nextDownload();
    await page.click('#save-sd-button');
    const sdFile = await sdDownload.catch((e) => e.message);
    check('the SD image downloads', existsSync(sdFile) &&
      readFileSync(sdFile).equals(readFileSync(join(dataDir, 'disk.sd'))), sdFile);

    // A reload resumes where the machine was, program and all.
    await page.click('#screen');
    await typeLine(page, 'new');
    await typeLine(page, '10 print 99');
    await waitForLine(page, '10 PRINT 99', 10000);
    await page.reload();
    await ready(page);
    await typeLine(page, 'run');
    check('a reload resumes where the machine was', await waitForLine(page, ' 99', 10000), await screenText(page));

    // The exact state comes back, typing included: the text runs a loop and
    // has a line waiting to be typed at its end; a restore through a cold
    // start would lose the line.
    await (await page.$('#file-input')).uploadFile(join(dataDir, 'loop.txt'));
    await waitForLine(page, 'RUN', 10000);
    await page.click('#pause-button');
    const pausedText = lines(await screenText(page));
    check('the loop is paused before its end', pausedText.includes('RUN') && !pausedText.includes('LOOP DONE'),
      pausedText.join('\n'));
    await page.reload();
    await ready(page);
    const resumedOk = await waitForLine(page, ' 42');
    const resumed = lines(await screenText(page));
    check('after a reload the loop ends and the waiting line is typed',
      resumedOk && resumed.indexOf('LOOP DONE') >= 0 && resumed.indexOf('LOOP DONE') < resumed.indexOf(' 42'),
      resumed.join('\n'));

    // The snapshot, in English, opened in a French page: the page keeps
    // its language, and its switch still works at the first click.
    const snapshotDownload = nextDownload();
    await page.click('#save-snapshot-button');
    const snapshotFile = await snapshotDownload.catch((e) => e.message);
    const language = () => page.evaluate(() => ({
      lang: document.documentElement.lang, pause: document.getElementById('pause-button').textContent,
      left: document.querySelector('[data-key="GAUCHE"]').getAttribute('aria-label'),
    }));
    const english = await language();
    await page.click('#language-button');
    const opened = await page.evaluate(() => Number(document.body.dataset.files || 0));
    await (await page.$('#file-input')).uploadFile(snapshotFile);
    await page.waitForFunction((n) => Number(document.body.dataset.files) > n, { timeout: 10000 }, opened)
      .catch(() => {});
    const french = await language();
    await page.click('#language-button');
    const back = await language();
    check('English: the arrows\' names are English', english.lang === 'en' && english.left === 'Left',
      JSON.stringify(english));
    check('a snapshot opened keeps the page\'s language, whose switch then works at once',
      french.lang === 'fr' && french.left === 'Gauche' && !/illisible/.test(await message(page)) &&
      back.lang === 'en' && back.pause === english.pause, JSON.stringify({ english, french, back }));

    // The machine state kept for reloads holds no media: a large tape in
    // the deck leaves it as small as without one.
    const stateSize = () => page.evaluate(() => (localStorage.getItem('korvex-state') || '').length);
    await page.click('#pause-button');
    await page.click('#pause-button');
    const withSmallTape = await stateSize();
    const bigTape = join(files, 'big.k7');
    writeFileSync(bigTape, Buffer.alloc(4 << 20, 0xD3));
    await (await page.$('#file-input')).uploadFile(bigTape);
    await page.waitForFunction(() => /big\.k7/i.test(document.getElementById('status').textContent),
      { timeout: 10000 }).catch(() => {});
    await page.click('#pause-button');
    await page.click('#pause-button');
    const withBigTape = await stateSize();
    check('the stored machine state leaves the tape out', withSmallTape > 0 && withBigTape < withSmallTape + 65536,
      JSON.stringify({ withSmallTape, withBigTape }));
    await page.close();

    // A reload at a moment of the test's choosing resumes within a picture
    // of where the machine was, the program going on.
    const timed = await browser.createBrowserContext();
    const counting = await open(timed,
      `${base}?type=${encodeURIComponent('10 I=I+1:PRINT "N";I:FOR J=1 TO 40:NEXT:GOTO 10\rRUN\r')}`);
    await waitForLineMatching(counting, /^N \d+/);
    const startFrames = await counting.evaluate(() => window.korvexFrames());
    const target = startFrames + 10 + Math.floor(Math.random() * 150);
    await counting.waitForFunction((t) => window.korvexFrames() >= t, { timeout: 30000, polling: 20 }, target);
    const beforeReload = await counting.evaluate(() => ({
      frames: window.korvexFrames(),
      n: Math.max(...[...document.getElementById('screen-text').textContent.matchAll(/^N (\d+)/gm)].map((m) => +m[1])),
    }));
    await counting.reload();
    await ready(counting);
    const resumedFrames = await counting.evaluate(() => Number(document.body.dataset.resumedFrames));
    const goesOn = await waitForLineMatching(counting, new RegExp(`^N ${beforeReload.n + 2}$`));
    check('a reload at any moment resumes within one picture and goes on',
      resumedFrames >= beforeReload.frames - 1 && resumedFrames - beforeReload.frames < 100 && goesOn,
      JSON.stringify({ beforeReload, resumedFrames, goesOn, screen: await screenText(counting) }));

    // A malformed address says so and starts a fresh machine.
    const malformed = await counting.goto(`${link(base)}?type=PRINT%ZZ1%0D`).then(async () => {
      await ready(counting);
      return { message: await message(counting), fresh: await waitForLine(counting, 'Ok'),
        screen: await screenText(counting) };
    });
    check('a malformed ?type= shows a message and starts afresh',
      /cannot be read/.test(malformed.message) && malformed.fresh && !/^N \d+/m.test(malformed.screen),
      JSON.stringify(malformed));

    // Rewind: Alt+Backspace and the button each go back about a second.
    await counting.goto(`${link(base)}?type=${encodeURIComponent('10 I=I+1:GOTO 10\rRUN\r')}`);
    await ready(counting);
    await typed(counting);
    const rewound = [];
    for (const how of ['Alt+Backspace', 'button']) {
      const now = await counting.evaluate(() => window.korvexFrames());
      await counting.waitForFunction((t) => window.korvexFrames() >= t, { timeout: 30000 }, now + 150);
      const before = await counting.evaluate(() => window.korvexFrames());
      if (how === 'button') {
        await counting.click('#rewind-button');
      } else {
        await counting.click('#screen');
        await counting.keyboard.down('Alt');
        await counting.keyboard.press('Backspace');
        await counting.keyboard.up('Alt');
      }
      const after = await counting.evaluate(() => window.korvexFrames());
      rewound.push({ how, back: before - after });
    }
    check('rewind goes back about a second', rewound.every((r) => r.back >= 20 && r.back <= 80),
      JSON.stringify(rewound));
    await timed.close();

    // Pasting types the clipboard through the keyboard simulation, in both
    // key modes.
    const pasting = await browser.createBrowserContext();
    await pasting.overridePermissions(new URL(base).origin, ['clipboard-read', 'clipboard-write',
      'clipboard-sanitized-write']);
    const paste = await open(pasting, `${base}?type=CLS%0D`);
    await typed(paste);
    const pasteCases = [
      { mode: 'by position', keys: ['Control', 'KeyV'], text: 'PRINT 6*7\n', wanted: ' 42' },
      { mode: 'by character', keys: ['Shift', 'Insert'], text: 'PRINT 5*9\n', wanted: ' 45' },
    ];
    for (const c of pasteCases) {
      if (c.mode === 'by character') await paste.click('#key-mode-button');
      await paste.click('#screen');
      await paste.evaluate((t) => navigator.clipboard.writeText(t), c.text);
      await paste.keyboard.down(c.keys[0]);
      await paste.keyboard.press(c.keys[1]);
      await paste.keyboard.up(c.keys[0]);
      check(`${c.keys.join('+')} pastes, keys ${c.mode}`, await waitForLine(paste, c.wanted, 10000),
        await screenText(paste));
    }

    // The keyboard reaches every control: Escape hands it to the toolbar,
    // Tab and Shift+Tab go through every button, Enter and Space press the
    // one that has the focus, Escape gives the keyboard back.
    await paste.click('#screen');
    await paste.keyboard.press('Escape');
    const focused = () => paste.evaluate(() => {
      const e = document.activeElement;
      return e.id || e.dataset.key || e.tagName;
    });
    const reached = [await focused()];
    for (let n = 0; n < 40; ++n) {
      await paste.keyboard.press('Tab');
      reached.push(await focused());
    }
    const buttons = await paste.$$eval('button', (all) => all.filter((b) => b.offsetParent !== null)
      .map((b) => b.id || b.dataset.key));
    await paste.focus('#reset-button');
    await paste.keyboard.down('Shift');
    await paste.keyboard.press('Tab');
    await paste.keyboard.up('Shift');
    const backOne = await focused();
    check('after Escape, Tab reaches every button and Shift+Tab goes back',
      reached[0] === 'open-button' && buttons.every((b) => reached.includes(b)) && backOne === 'open-button',
      JSON.stringify({ reached, buttons, backOne }));
    await paste.focus('#pause-button');
    const pressed = () => paste.$eval('#pause-button', (e) => e.getAttribute('aria-pressed'));
    await paste.keyboard.press('Enter');
    const afterEnter = await pressed();
    await paste.keyboard.press('Space');
    const afterSpace = await pressed();
    const stillThere = await focused();
    await paste.keyboard.press('Escape');
    const giveBack = await focused();
    await typeLine(paste, 'PRINT 8*8');
    check('Enter and Space press the focused button, Escape gives the keys back',
      afterEnter === 'true' && afterSpace === 'false' && stillThere === 'pause-button' && giveBack === 'screen' &&
      await waitForLine(paste, ' 64', 10000), JSON.stringify({ afterEnter, afterSpace, stillThere, giveBack }));
    const ring = await paste.evaluate(() => {
      const b = document.getElementById('pause-button');
      b.focus({ focusVisible: true });
      return getComputedStyle(b).outlineStyle;
    });
    check('a focused button shows a ring', ring !== 'none', ring);

    // A shared link brings the program, or the tape, to a fresh machine.
    await paste.click('#screen');
    await typeLine(paste, 'NEW');
    await typeLine(paste, '10 FOR K=1 TO 2:PRINT "#";K*21:NEXT');
    await typeLine(paste, 'CSAVE"1"');
    // Saved once the prompt follows the command.
    await paste.waitForFunction(() => {
      const shown = document.getElementById('screen-text').textContent.split('\n').map((l) => l.trimEnd());
      return shown.lastIndexOf('Ok') > shown.lastIndexOf('CSAVE"1"') && shown.includes('CSAVE"1"');
    }, { timeout: 20000 }).catch(() => {});
    const clipboard = () => paste.evaluate(() => navigator.clipboard.readText());
    const shareCases = [
      { button: '#share-button', prefix: '#type=', run: true },
      { button: '#share-tape-button', prefix: '#tape=', run: false },
    ];
    for (const c of shareCases) {
      await paste.evaluate(() => navigator.clipboard.writeText(''));
      await paste.click(c.button);
      await paste.waitForFunction(() => document.getElementById('message').textContent.includes('#'),
        { timeout: 10000 }).catch(() => {});
      const shared = await clipboard();
      const other = await open(pasting, shared);
      await typed(other);
      if (c.run) {
        await other.click('#screen');
        await typeLine(other, 'RUN');
      }
      check(`the ${c.prefix} link reproduces the program on a fresh machine`,
        shared.startsWith(link(base) + c.prefix) && await waitForLine(other, '# 42'),
        `${shared}\n${await screenText(other)}`);
      await other.close();
    }
    await pasting.close();

    // A phone: the text field brings up the system keyboard and types
    // through the keyboard simulation; every key is a finger's size,
    // upright and on its side.
    const phoneContext = await browser.createBrowserContext();
    const phone = await phoneContext.newPage();
    await phone.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile',
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    await phone.goto(base);
    await ready(phone);
    await waitForLine(phone, 'Ok');
    await phone.tap('#touch-keyboard-button');
    await phone.tap('#type-field');
    await phone.keyboard.type('PRINT 6*7', { delay: 30 });
    await typed(phone);
    await phone.tap('[data-key="RET"]');
    check('a phone types PRINT 6*7 through the touch keyboard and gets 42', await waitForLine(phone, ' 42'),
      await screenText(phone));
    for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
      await phone.setViewport({ ...viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await phone.waitForFunction((w) => innerWidth === w, { timeout: 5000 }, viewport.width).catch(() => {});
      const layout = await phone.evaluate(() => {
        const keys = [...document.querySelectorAll('#special-keys button, #type-field, #toolbar button')]
          .map((e) => e.getBoundingClientRect());
        const screen = document.getElementById('screen').getBoundingClientRect();
        return {
          smallest: Math.min(...keys.map((r) => Math.min(r.width, r.height))),
          outside: keys.filter((r) => r.right > innerWidth + 0.5 || r.left < -0.5).length,
          screen: { width: screen.width, height: screen.height, left: screen.left, right: screen.right },
          innerHeight, pageHeight: document.documentElement.scrollHeight,
        };
      });
      check(`a phone ${viewport.width < viewport.height ? 'upright' : 'on its side'}: keys of 44 px or more, ` +
        'all on the screen beside a picture at least half the width',
        layout.smallest >= 44 && layout.outside === 0 && layout.screen.width * 2 >= Math.min(viewport.width, 672) &&
        layout.screen.left >= 0 && layout.screen.right <= viewport.width,
        JSON.stringify(layout));
    }
    await phoneContext.close();

    // Gamepads through the Gamepad API, here pads of our own that the page
    // finds in navigator.getGamepads() once told they are connected: each
    // case sets the pads, then BASIC prints what the machine reads of both
    // joysticks (STICK: 1 up, 2 right, 4 down, 8 left; STRIG: -1 fire). The
    // page polls the pads at each beat before it runs the machine, so the
    // pads set are read before the line is typed.
    const pads = await browser.newPage();
    await pads.evaluateOnNewDocument(() => {
      window.testPads = [null, null];
      navigator.getGamepads = () => window.testPads;
    });
    await pads.goto(`${base}?type=CLS%0D`);  // a link with text: a fresh machine
    await ready(pads);
    await pads.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const textDir = profile();
    const padCases = [
      { name: 'centred, nothing pressed', first: { axes: [0, 0] }, stick: [0, 0], strig: [0, 0] },
      { name: 'stick right', first: { axes: [1, 0] }, stick: [2, 0], strig: [0, 0] },
      { name: 'stick up and left, first button', first: { axes: [-1, -1], buttons: [0] }, stick: [9, 0], strig: [-1, 0] },
      { name: 'pad down, second button', first: { axes: [0, 0], buttons: [13, 1] }, stick: [4, 0], strig: [-1, 0] },
      { name: 'a small tilt is centred', first: { axes: [0.1, -0.1] }, stick: [0, 0], strig: [0, 0] },
      { name: 'the second pad is joystick 1', first: { axes: [0, 0] }, second: { axes: [0, 1], buttons: [15, 0] },
        stick: [0, 6], strig: [0, -1] },
    ];
    const basicNumber = (n) => (n < 0 ? '' : ' ') + n + ' ';
    for (const [n, c] of padCases.entries()) {
      await pads.evaluate((first, second) => {
        const pad = (p) => p && {
          connected: true, axes: p.axes,
          buttons: Array.from({ length: 16 }, (_, b) => ({ pressed: (p.buttons || []).includes(b) })),
        };
        window.testPads = [pad(first), pad(second)];
      }, c.first, c.second || null);
      const file = join(textDir, `pad${n}.txt`);
      writeFileSync(file, `PRINT "PAD${n}";STICK(0);STICK(1);STRIG(0);STRIG(1)\r`);
      await (await pads.$('#file-input')).uploadFile(file);
      const wanted = (`PAD${n}` + c.stick.map(basicNumber).join('') + c.strig.map(basicNumber).join('')).trimEnd();
      check(`gamepad: ${c.name}`, await waitForLine(pads, wanted, 10000),
        `wanted '${wanted}' in\n${await screenText(pads)}`);
    }
    // A text opened while the address's text is still being typed comes
    // after it.
    const early = await browser.newPage();
    await early.goto(`${base}?type=${encodeURIComponent('PRINT "FIRST";1\r')}`);
    await ready(early);
    const second = join(textDir, 'second.txt');
    writeFileSync(second, 'PRINT "SECOND";2\r');
    await (await early.$('#file-input')).uploadFile(second);
    check('a text opened during typing is typed after it',
      await waitForLine(early, 'SECOND 2') && lines(await screenText(early)).includes('FIRST 1'),
      await screenText(early));
    await early.close();

    // Sound through Web Audio, from the first click: the silent prompt queues
    // nothing and, after a few quiet seconds, the audio context is suspended
    // (the timer paces the machine meanwhile); BEEP queues sound again and
    // wakes the context up.
    const sound = await browser.newPage();
    await sound.evaluateOnNewDocument(() => {
      window.soundLog = { contexts: [], started: 0, peak: 0 };
      const Context = window.AudioContext;
      window.AudioContext = function () {
        const context = new Context();
        window.soundLog.contexts.push(context);
        return context;
      };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...when) {
        window.soundLog.started += 1;
        for (const v of this.buffer.getChannelData(0)) window.soundLog.peak = Math.max(window.soundLog.peak, Math.abs(v));
        return start.apply(this, when);
      };
    });
    await sound.goto(`${base}?type=CLS%0D`);
    await ready(sound);
    await typed(sound);  // past the boot's typing
    await sound.click('#screen');
    const audioState = () => sound.evaluate(() => {
      const log = window.soundLog;
      return { contexts: log.contexts.length, state: log.contexts.length ? log.contexts[0].state : 'none',
        started: log.started, peak: log.peak };
    });
    await sound.waitForFunction(() => window.soundLog.contexts.length === 1 &&
      window.soundLog.contexts[0].state === 'suspended' && window.soundLog.contexts[0].currentTime > 2,
      { timeout: 15000 }).catch(() => {});
    const quiet = await audioState();
    check('sound: the quiet prompt queues nothing and the context is suspended after a few seconds',
      quiet.contexts === 1 && quiet.state === 'suspended' && quiet.started === 0, JSON.stringify(quiet));
    const beep = join(textDir, 'beep.txt');
    writeFileSync(beep, 'BEEP\r');
    await (await sound.$('#file-input')).uploadFile(beep);
    await sound.waitForFunction(() => window.soundLog.started > 0 && window.soundLog.contexts[0].state === 'running',
      { timeout: 5000 }).catch(() => {});
    const clicked = await audioState();
    check('sound: BEEP is queued and wakes the context', clicked.state === 'running' &&
      clicked.started > 0 && clicked.peak > 0.05, JSON.stringify(clicked));

    // Offline: after one visit the service worker has the page's files, so
    // the next load works with the network off and the server gone.
    const own = await servePage(pageDir);
    const offlineContext = await browser.createBrowserContext();
    const offline = await open(offlineContext, own.url);
    const installed = await offline.waitForFunction(() => document.body.dataset.offline === '1',
      { timeout: 30000 }).then(() => true, () => false);
    const manifest = await offline.evaluate(async () => {
      const m = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
      return { icons: m.icons.map((i) => i.sizes), handles: Object.values(m.file_handlers[0].accept).flat() };
    });
    own.close();
    await offline.setOfflineMode(true);
    await offline.reload();
    await ready(offline);
    const reloaded = await waitForLine(offline, 'Ok');
    // A link never visited, whose query the kept files answer too.
    await offline.goto(`${own.url}?type=PRINT%207*6%0D`);
    await ready(offline);
    check('offline: the second load and a link work without the network',
      installed && reloaded && await waitForLine(offline, ' 42') && manifest.icons.includes('512x512') &&
      ['.k7', '.sd', '.mrx'].every((e) => manifest.handles.includes(e)), JSON.stringify({ installed, manifest }));
    await offlineContext.close();
  } finally {
    await browser.close();
  }
} finally {
  served.close();
  for (const dir of profiles) rmSync(dir, { recursive: true, force: true });
}
// The folder holds what the service worker keeps for offline use, and
// nothing else.
const inFolder = readdirSync(pageDir).sort();
const keptList = /const FILES = \[([^\]]*)\]/.exec(readFileSync(join(pageDir, 'sw.js'), 'utf8'));
const kept = [...(keptList ? keptList[1] : '').matchAll(/'([^']+)'/g)].map((m) => m[1]).concat('sw.js').sort();
check('the page\'s folder holds only the files the page serves', inFolder.join(' ') === kept.join(' '),
  `folder: ${inFolder.join(' ')}\nkept: ${kept.join(' ')}`);
if (failures) {
  console.log(`${failures} browser check(s) failed`);
  process.exit(1);
}
console.log('All browser checks passed.');
