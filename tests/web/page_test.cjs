// The browser edition against the scripted back end: each key script typed
// at the page in headless Chromium, the screens the program presents (as
// the harness keeps them) compared with the native snapshots of
// the same script, the canvas at the end compared with the screenshot
// tool's PNG, and the files downloaded from the page compared with the
// native ones; then the page at a phone's size typed by touch, at narrow
// widths, for a screen reader, and its Stop button and mail link.
//
//   node page_test.cjs --page DIR --expected DIR --scripts DIR --mail-address ADDRESS NAME...
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {PNG} = require('pngjs');
const {Serve, Launch, KeyEventOf, Press, TypeCharacter} = require('./browser.cjs');
const {ParseKeyScript} = require('./key_script.cjs');
const {InstallHarness} = require('./harness.cjs');
const reach = require('./reach_cases.cjs');

// Generous limits: the machine may be busy; nothing here is timed.
const SettleMs = 5000, EndMs = 60000, DownloadMs = 30000;

function Arguments() {
  const options = {names: []};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i].startsWith('--')) options[argv[i].slice(2)] = argv[++i];
    else options.names.push(argv[i]);
  }
  return options;
}

// The 25 rows of a screen as text, for messages.
function Rows(cells) {
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let text = '';
    for (let column = 0; column < 80; ++column) {
      const character = cells[(row * 80 + column) * 2];
      text += character >= 32 && character < 127 ? String.fromCharCode(character) : '.';
    }
    rows.push(text.trimEnd());
  }
  return rows;
}

function Expected(screen) {
  return {cells: Array.from(Buffer.from(screen.cells, 'hex')), cursor: screen.cursor};
}

function Same(shown, expected) {
  return shown.cursor.every((value, i) => value === expected.cursor[i]) &&
      shown.cells.every((value, i) => value === expected.cells[i]);
}

function Difference(what, shown, expected) {
  const lines = [`${what}: the page's screen differs from the native one`];
  const [a, b] = [Rows(shown.cells), Rows(expected.cells)];
  for (let row = 0; row < 25; ++row) {
    const at = row * 160;
    const attributes = (cells) => cells.slice(at, at + 160).filter((_, i) => i % 2).join(',');
    if (a[row] !== b[row]) lines.push(`  row ${row + 1} page:   ${a[row]}`, `  row ${row + 1} native: ${b[row]}`);
    else if (attributes(shown.cells) !== attributes(expected.cells)) lines.push(`  row ${row + 1}: attributes differ`);
  }
  if (!shown.cursor.every((value, i) => value === expected.cursor[i])) {
    lines.push(`  cursor page ${shown.cursor} native ${expected.cursor}`);
  }
  return lines.join('\n');
}

// Waits until the screen is the expected one, or long enough after the
// moment that it will not become it; then says how it differs, if it does.
async function CheckScreen(page, what, expected, atMs) {
  try {
    await page.waitForFunction((cells, cursor, untilMs) => {
      const screen = pcHarness.screen();
      const same = screen.cursor.every((value, i) => value === cursor[i]) &&
          screen.cells.every((value, i) => value === cells[i]);
      return same || pcHarness.nowMs() > untilMs || !pcHarness.running;
    }, {polling: 20, timeout: EndMs}, expected.cells, expected.cursor, atMs + SettleMs);
  } catch (error) {
    return [`${what}: ${error.message}`];
  }
  const shown = await page.evaluate(() => pcHarness.screen());
  return Same(shown, expected) ? [] : [Difference(what, shown, expected)];
}

// The screen as the page shows it (the canvas and the cursor over it),
// pixel for pixel against the screenshot tool's PNG of the same moment
// (the harness holds blinking in its visible phase, as the PNG has it).
async function CheckPixels(page, pngPath) {
  const box = await page.evaluate(() => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    return {x: rect.x, y: rect.y, width: rect.width, height: rect.height, ratio: devicePixelRatio};
  });
  if (box.width !== 720 || box.height !== 400 || box.ratio !== 1) {
    return [`the screen is ${box.width}x${box.height} at ${box.ratio} device pixels a pixel, not 720x400 at 1`];
  }
  const shown = PNG.sync.read(Buffer.from(await page.screenshot({clip: box, type: 'png'}))).data;
  const png = PNG.sync.read(fs.readFileSync(pngPath));
  if (png.width !== 720 || png.height !== 400) return [`${pngPath} is not 720x400`];
  let differing = 0, first = null;
  for (let i = 0; i < png.data.length; i += 4) {
    if (shown[i] !== png.data[i] || shown[i + 1] !== png.data[i + 1] || shown[i + 2] !== png.data[i + 2]) {
      if (first === null) first = i / 4;
      ++differing;
    }
  }
  if (!differing) return [];
  return [`canvas: ${differing} pixels differ from ${path.basename(pngPath)}, the first at x ${first % 720}, y ${Math.floor(first / 720)}`];
}

async function CheckDownloads(page, downloads, expectedFolder, names) {
  const failures = [];
  const offered = await page.evaluate(() => [...document.querySelectorAll('#files a[data-file]')].map((a) => a.dataset.file));
  if (offered.sort().join() !== [...names].sort().join()) {
    failures.push(`files offered: [${offered}], native wrote [${names}]`);
  }
  for (const name of offered) {
    await page.click(`#files a[data-file="${name}"]`);
    const target = path.join(downloads, name);
    const deadline = Date.now() + DownloadMs;
    while (!fs.existsSync(target) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    if (!fs.existsSync(target)) {
      failures.push(`${name}: no download within ${DownloadMs} ms`);
      continue;
    }
    const native = path.join(expectedFolder, name);
    if (!fs.existsSync(native)) continue;
    if (!fs.readFileSync(target).equals(fs.readFileSync(native))) {
      failures.push(`${name}: the download differs from the native file`);
    }
  }
  return failures;
}

// Runs one script at the page: {name, breakKey, lastKey, paste} say which
// break chord to press, which key to press in place of the script's last
// one, and whether text is pasted rather than typed.
async function RunCase(browser, url, options, variant) {
  const {name} = variant;
  const expected = JSON.parse(fs.readFileSync(path.join(options.expected, name + '.json'), 'utf8'));
  const script = ParseKeyScript(fs.readFileSync(path.join(options.scripts, name + '.keys'), 'utf8'));
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-web-downloads-'));
  const page = await browser.newPage();
  const failures = [];
  page.on('pageerror', (error) => failures.push('page error: ' + error.message));
  try {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await InstallHarness(page, {diskLimit: expected.disk_limit, inTheWay: expected.in_the_way,
                                freezeBlink: true});
    if (variant.touch) {
      failures.push(...await reach.StartByTouch(page, url, script.program));
    } else {
      await page.goto(url, {waitUntil: 'load'});
      await page.click(`[data-program="${script.program}"]`);
      await page.waitForFunction(() => pcHarness.running, {timeout: EndMs});
    }
    const shots = expected.shots.slice();
    const lastKey = script.steps.map((step) => step.kind).lastIndexOf('key');
    for (const [index, step] of script.steps.entries()) {
      await page.waitForFunction((atMs) => pcHarness.nowMs() >= atMs || !pcHarness.running,
                                 {polling: 5, timeout: EndMs + step.atMs}, step.atMs);
      if (step.kind === 'shot') {
        failures.push(...await CheckScreen(page, `shot ${step.name}`, Expected(shots.shift()), step.atMs));
        if (!variant.touch) failures.push(...await CheckPixels(page, path.join(options.expected, `${name}.${step.name}`)));
      } else if (variant.touch) {
        await reach.Touch(page, step);
      } else if (step.kind === 'type' && variant.paste) {
        await page.evaluate((text) => {
          const data = new DataTransfer();
          data.setData('text/plain', text);
          document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
        }, step.text);
      } else if (step.kind === 'type') {
        for (const character of step.text) await TypeCharacter(session, character);
      } else if (step.kind === 'break' && variant.breakKey === 'Stop') {
        await page.click('#stop');
      } else if (step.kind === 'break') {
        await Press(session, KeyEventOf(variant.breakKey));
      } else if (index === lastKey && variant.lastKey) {
        await Press(session, variant.lastKey);
      } else {
        await Press(session, KeyEventOf(step.name));
      }
    }
    if (expected.exit_code >= 0) {
      await page.waitForFunction(() => !pcHarness.running, {timeout: EndMs})
          .catch(() => failures.push(`the program did not end within ${EndMs} ms of the script's end`));
    } else {
      await page.waitForFunction((atMs) => pcHarness.nowMs() >= atMs, {timeout: EndMs + script.endMs}, script.endMs);
    }
    failures.push(...await CheckScreen(page, 'the end', Expected(expected.final), script.endMs));
    const exitCode = await page.evaluate(() => pcHarness.exitCode);
    const wanted = expected.exit_code >= 0 ? expected.exit_code : null;
    if (exitCode !== wanted) failures.push(`exit status ${exitCode}, native ${wanted}`);
    if (!variant.touch) failures.push(...await CheckPixels(page, path.join(options.expected, name + '.png')));
    const sounds = JSON.stringify(await page.evaluate(() => pcHarness.sounds));
    if (sounds !== JSON.stringify(expected.sounds)) {
      failures.push(`speaker ${sounds}, native ${JSON.stringify(expected.sounds)}`);
    }
    // Each tone and bell is a square wave in Web Audio, whose context sleeps
    // again once the speaker is silent.
    const oscillators = await page.evaluate(() => pcHarness.oscillators);
    const waves = expected.sounds.filter(([kind]) => kind !== 2).length;
    if (oscillators !== waves) failures.push(`${oscillators} square waves played for ${waves} tones and bells`);
    try {
      await page.waitForFunction(() => !pcHarness.audio || pcHarness.audio.state !== 'running', {timeout: EndMs});
    } catch (error) {
      failures.push('the audio context still runs after the speaker went silent');
    }
    failures.push(...await CheckDownloads(page, downloads, path.join(options.expected, name + '.files'), expected.files));
    failures.push(...await reach.CheckMailLink(page, expected, options['mail-address']));
    failures.push(...await reach.CheckCursorAfterEnd(page, expected));
  } finally {
    await page.close();
    fs.rmSync(downloads, {recursive: true, force: true});
  }
  return failures;
}

// The cases of a script: a break is pressed both ways; a whole request also
// ends its long pause with a lone Shift, which the key-down handler hears,
// and has its answers pasted, which types them as keys.
function Variants(name, scriptsFolder) {
  const text = fs.readFileSync(path.join(scriptsFolder, name + '.keys'), 'utf8');
  if (/^\s*break\b/m.test(text)) {
    return [{name, breakKey: 'Ctrl+Pause', label: 'Ctrl+Pause'},
            {name, breakKey: 'Ctrl+Alt+B', label: 'Ctrl+Alt+B'},
            {name, breakKey: 'Stop', label: 'the Stop button'}];
  }
  const variants = [{name}];
  if (name === 'zolty_request' || name === 'tormex_application') {
    variants.push({name, label: 'typed by touch on a phone', touch: true});
  }
  if (name === 'zolty_request') {
    variants.push({name, label: 'a lone Shift ends the long pause',
                   lastKey: {key: 'Shift', code: 'ShiftLeft', keyCode: 16, modifiers: 8}});
    variants.push({name, label: 'the answers pasted', paste: true});
  }
  return variants;
}

// A browser without WebAssembly gets a clear message, and no program starts.
async function WithoutWebAssembly(browser, url) {
  const page = await browser.newPage();
  try {
    await InstallHarness(page);
    await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await page.goto(url + '?run=zolty', {waitUntil: 'load'});
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    const running = await page.evaluate(() => pcHarness.running);
    if (!/cannot run WebAssembly/.test(status) || running) {
      return [`without WebAssembly the page says "${status}"${running ? ' and runs zolty' : ''}`];
    }
    return [];
  } finally {
    await page.close();
  }
}

// The page is one file: started by ?run=, zolty's first screen comes
// without the browser asking for anything more than the page.
async function OneFile(browser, url) {
  const page = await browser.newPage();
  const asked = [];
  // What the page unpacks from itself (a data: address) is not asked for.
  page.on('request', (request) => {
    if (!request.url().startsWith('data:')) asked.push(request.url().replace(url, ''));
  });
  try {
    await InstallHarness(page);
    await page.goto(url + 'index.html?run=zolty');
    await page.waitForFunction(() => pcHarness.firstFrameMs !== null, {timeout: EndMs});
    const more = asked.filter((name) => name !== 'index.html?run=zolty' && name !== 'favicon.ico');
    return more.length ? [`before zolty's first frame the page asked for ${more.join(', ')} too`] : [];
  } finally {
    await page.close();
  }
}

// A hidden tab's timers come late or not at all, while its clock runs on: a
// pause that ended meanwhile must end as soon as the tab is shown again.
// Here the page's timers are held back entirely, as the menu waits for its
// next word, and then the tab says it is shown.
async function HiddenTab(browser, url) {
  const page = await browser.newPage();
  const Screen = () => JSON.stringify(pcHarness.screen().cells);
  try {
    await InstallHarness(page);
    await page.goto(url, {waitUntil: 'load'});
    await page.click('[data-program="zolty"]');
    await page.waitForFunction(() => pcHarness.running && pcHarness.waiting, {timeout: EndMs});
    await page.evaluate(() => {
      window.heldSetTimeout = window.setTimeout;
      window.setTimeout = () => 0;
    });
    // The timer set before is let go; then the menu waits on one held back.
    const stillMs = 3000;
    let before = await page.evaluate(Screen);
    for (let still = 0, waited = 0; still < stillMs && waited < EndMs; waited += 250) {
      await new Promise((resolve) => setTimeout(resolve, 250));
      const now = await page.evaluate(Screen);
      still = now === before ? still + 250 : 0;
      before = now;
    }
    await page.evaluate(() => {
      document.dispatchEvent(new Event('visibilitychange'));
      window.setTimeout = window.heldSetTimeout;
    });
    try {
      await page.waitForFunction((shown) => JSON.stringify(pcHarness.screen().cells) !== shown,
                                 {timeout: EndMs}, before);
    } catch (error) {
      return ['the menu\'s pause, over while the tab was hidden, did not end when it was shown'];
    }
    return [];
  } finally {
    await page.close();
  }
}

async function Main() {
  const options = Arguments();
  const server = await Serve(options.page);
  const browser = await Launch();
  let failed = 0;
  try {
    for (const name of options.names) {
      for (const variant of Variants(name, options.scripts)) {
        const label = variant.label ? `${name} (${variant.label})` : name;
        const started = Date.now();
        const failures = await RunCase(browser, server.url, options, variant);
        const seconds = ((Date.now() - started) / 1000).toFixed(1);
        if (failures.length) {
          ++failed;
          console.log(`FAIL ${label} (${seconds} s)\n  ${failures.join('\n  ')}`);
        } else {
          console.log(`ok   ${label} (${seconds} s)`);
        }
      }
    }
    const Report = (label, failures) => {
      if (failures.length) ++failed;
      console.log(`${failures.length ? 'FAIL' : 'ok  '} ${label}${failures.length ? '\n  ' + failures.join('\n  ') : ''}`);
    };
    Report('Stop at the menu', await reach.CheckStop(browser, server.url));
    Report('bells rung faster than they sound', await reach.CheckBellBound(browser, server.url));
    Report('the screen inside windows 390 to 1366 wide', await reach.CheckWidths(browser, server.url));
    const reader = JSON.parse(fs.readFileSync(path.join(options.expected, 'zolty_reader.json'), 'utf8'));
    Report('a screen reader\'s view of the menu and the question', await reach.CheckReader(browser, server.url, reader, CheckScreen));
    const failures = await WithoutWebAssembly(browser, server.url);
    if (failures.length) ++failed;
    console.log(`${failures.length ? 'FAIL' : 'ok  '} a browser without WebAssembly${failures.length ? '\n  ' + failures.join('\n  ') : ''}`);
    Report('the page in one file', await OneFile(browser, server.url));
    const hidden = await HiddenTab(browser, server.url);
    if (hidden.length) ++failed;
    console.log(`${hidden.length ? 'FAIL' : 'ok  '} a pause over while the tab was hidden${hidden.length ? '\n  ' + hidden.join('\n  ') : ''}`);
  } finally {
    await browser.close();
    server.stop();
  }
  process.exitCode = failed ? 1 : 0;
}

Main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
