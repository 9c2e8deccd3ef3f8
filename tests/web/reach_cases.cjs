// The page for everyone: its screen inside narrow windows, a run typed by
// touch alone at a phone's size, what a screen reader finds and is told,
// the request's mail link, and the cursor after the end.
'use strict';

const {InstallHarness} = require('./harness.cjs');
const {KeyEventOf, Press} = require('./browser.cjs');

const EndMs = 60000;
const Phone = {width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true};

// The keys of the key scripts as the row of PC keys under the screen has
// them (Space is typed on the phone's own keyboard).
const KeyRowKeys = {
  enter: 'Enter', esc: 'Escape', tab: 'Tab', backspace: 'Backspace', insert: 'Insert',
  delete: 'Delete', home: 'Home', end: 'End', left: 'ArrowLeft', right: 'ArrowRight',
  up: 'ArrowUp', down: 'ArrowDown',
};

// One step of a key script by touch: text on the phone's keyboard (the
// input the screen's tap focused), keys on the row of PC keys.
async function Touch(page, step) {
  if (step.kind === 'type') {
    for (const character of step.text) await page.keyboard.sendCharacter(character);
  } else if (step.kind === 'break') {
    await page.tap('#keyrow [data-key="Pause"]');
  } else if (step.name.toLowerCase() === 'space') {
    await page.keyboard.sendCharacter(' ');
  } else {
    const key = KeyRowKeys[step.name.toLowerCase()];
    if (!key) throw new Error(`no key ${step.name} on the row of PC keys`);
    await page.tap(`#keyrow [data-key="${key}"]`);
  }
}

// A phone held upright, and the program started and its screen tapped.
async function StartByTouch(page, url, program) {
  await page.setViewport(Phone);
  await page.goto(url, {waitUntil: 'load'});
  await page.tap(`[data-program="${program}"]`);
  await page.waitForFunction(() => pcHarness.running, {timeout: EndMs});
  await page.tap('#screen');
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
  return focused === 'typing' ? [] : [`a tap on the screen focused "${focused}", not its input`];
}

// The request's "mail it" link: to the build's address, the subject, and
// the request's text as the body; no link where no request was written.
async function CheckMailLink(page, expected, address) {
  const href = await page.evaluate(() => {
    const link = document.querySelector('#files a[data-mail]');
    return link && link.href;
  });
  const text = expected.texts && expected.texts['zolty.req'];
  if (text === undefined) return href ? [`a mail link with no request: ${href}`] : [];
  if (!href) return ['zolty.req was written, but no mail link is offered'];
  const failures = [];
  const [to, query] = href.split('?');
  if (to !== 'mailto:' + address) failures.push(`the mail goes to "${to}", not mailto:${address}`);
  const fields = new URLSearchParams(query);
  if (fields.get('subject') !== 'ascii request') failures.push(`the mail's subject is "${fields.get('subject')}"`);
  const wanted = text.replace(/\r?\n/g, '\r\n');
  const body = fields.get('body');
  if (body !== wanted) {
    let at = 0;
    while (body && at < body.length && body[at] === wanted[at]) ++at;
    failures.push(`the mail's body differs from the request's text from character ${at}: ` +
                  `${JSON.stringify((body || '').slice(at, at + 20))} for ${JSON.stringify(wanted.slice(at, at + 20))}`);
  }
  return failures;
}

// After the end the program has no cursor, whatever the window does.
async function CheckCursorAfterEnd(page, expected) {
  if (expected.exit_code < 0) return [];
  const failures = [];
  for (const [width, height] of [[800, 600], [1300, 900], [390, 844]]) {
    await page.setViewport({width, height});
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const hidden = await page.evaluate(() => document.getElementById('cursor').hidden);
    if (!hidden) failures.push(`after the end, at ${width}x${height}, the cursor shows`);
  }
  return failures;
}

// At each width the screen lies wholly inside the window, across its whole
// width where it is narrower than the screen, and by whole pixels where
// it is wider; nothing scrolls sideways.
async function CheckWidths(browser, url) {
  const failures = [];
  for (const [width, height] of [[508, 800], [600, 800], [390, 844], [1366, 768]]) {
    const page = await browser.newPage();
    try {
      await InstallHarness(page);
      await page.setViewport({width, height});
      await page.goto(url + '?run=zolty', {waitUntil: 'load'});
      await page.waitForFunction(() => pcHarness.presents > 0, {timeout: EndMs});
      const box = await page.evaluate(() => {
        const rect = document.getElementById('screen').getBoundingClientRect();
        const root = document.documentElement;
        return {left: rect.left, right: rect.right, top: rect.top + scrollY, bottom: rect.bottom + scrollY,
                width: rect.width, height: rect.height, inner: root.clientWidth, tall: innerHeight,
                scrolls: root.scrollWidth > root.clientWidth};
      });
      const where = `at ${width}x${height} the screen is ${box.width}x${box.height} at x ${box.left}-${box.right}, y ${box.top}-${box.bottom}`;
      if (box.left < 0 || box.right > box.inner || box.scrolls) failures.push(`${where}: cut off at the sides`);
      if (box.height > box.tall) failures.push(`${where}: taller than the window`);
      if (box.inner < 720 && Math.abs(box.width - box.inner) > 1) failures.push(`${where}: not the window's width`);
      if (box.inner >= 720 && box.width % 720 !== 0) failures.push(`${where}: not a whole scale`);
      if (Math.abs(box.height * 720 - box.width * 400) > 720) failures.push(`${where}: not 720x400's shape`);
    } finally {
      await page.close();
    }
  }
  return failures;
}

// The text of a node of the accessibility tree and all below it.
function TreeText(node) {
  return [node.name || '', ...(node.children || []).map(TreeText)].join('\n');
}

function FindNode(node, test) {
  if (test(node)) return node;
  for (const child of node.children || []) {
    const found = FindNode(child, test);
    if (found) return found;
  }
  return null;
}

// What a screen reader finds: the menu's text as the screen's rows, the
// status line as a live region, no canvas; and what it is told: the
// request's question, once it stands on the screen.
async function CheckReader(browser, url, expected, checkScreen) {
  const page = await browser.newPage();
  const failures = [];
  try {
    await InstallHarness(page);
    await page.goto(url, {waitUntil: 'load'});
    await page.click('[data-program="zolty"]');
    await page.waitForFunction(() => pcHarness.running, {timeout: EndMs});
    const [menu, question] = expected.shots;
    const Shot = (screen) => ({cells: Array.from(Buffer.from(screen.cells, 'hex')), cursor: screen.cursor});
    await page.waitForFunction(() => pcHarness.nowMs() >= 1400, {polling: 5, timeout: EndMs});
    failures.push(...await checkScreen(page, 'the menu', Shot(menu), 1400));
    let tree = await page.accessibility.snapshot();
    const mirror = FindNode(tree, (node) => node.name === 'The PC\'s screen as text');
    const mirrored = mirror ? TreeText(mirror) : '';
    const rows = menu.text.filter((row) => row.trim());
    const missing = rows.filter((row) => !mirrored.includes(row));
    if (!mirror) failures.push('the accessibility tree has no text of the screen');
    else if (missing.length) failures.push(`the screen's text lacks ${missing.length} of the menu's ${rows.length} rows, the first "${missing[0]}"`);
    const status = FindNode(tree, (node) => node.role === 'status');
    if (!status || !/is running/.test(TreeText(status))) failures.push('the status line is no live region saying the program runs');
    if (FindNode(tree, (node) => node.role === 'img' || node.role === 'canvas')) failures.push('the canvas is in the accessibility tree');

    const session = await page.createCDPSession();
    await Press(session, KeyEventOf('Enter'));
    await page.waitForFunction(() => pcHarness.nowMs() >= 4000, {polling: 5, timeout: EndMs});
    failures.push(...await checkScreen(page, 'the question', Shot(question), 4000));
    // The question lines: the rows the menu did not have that ask, up to
    // the art that shows behind them.
    const asked = question.text.filter((row) => /[a-z]{2}.*\?/i.test(row) && !menu.text.includes(row))
        .map((row) => row.split(/\s{2,}/)[0].trim());
    if (!asked.length) failures.push('the question screen has no question line');
    await page.waitForFunction((lines) => {
      const said = document.getElementById('said').textContent;
      return lines.every((line) => said.includes(line));
    }, {timeout: 5000}, asked).catch(() => {});
    tree = await page.accessibility.snapshot();
    const log = FindNode(tree, (node) => node.role === 'log');
    const told = log ? TreeText(log) : '';
    for (const line of asked) {
      if (!told.includes(line)) failures.push(`the question "${line}" is not told (told: ${JSON.stringify(told.slice(-200))})`);
    }
    // Words are told, not the pictures drawn in letters.
    if (/\$\$\$|QQQ|yyy/.test(told)) failures.push(`the logo's art is told: ${JSON.stringify(told.slice(0, 200))}`);
  } finally {
    await page.close();
  }
  return failures;
}

// Stop at the menu, whose polls do not take Ctrl-Break: the program still
// ends, as on a termination signal.
async function CheckStop(browser, url) {
  const page = await browser.newPage();
  try {
    await InstallHarness(page);
    await page.goto(url, {waitUntil: 'load'});
    await page.click('[data-program="zolty"]');
    await page.waitForFunction(() => pcHarness.nowMs() >= 4500, {polling: 5, timeout: EndMs});
    await page.click('#stop');
    try {
      await page.waitForFunction(() => !pcHarness.running, {timeout: 15000});
    } catch (error) {
      return ['Stop at the menu did not end zolty'];
    }
    const exitCode = await page.evaluate(() => pcHarness.exitCode);
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    const failures = [];
    if (exitCode !== 128 + 15) failures.push(`Stop ended zolty with exit status ${exitCode}, not 143`);
    if (!/ended/.test(status)) failures.push(`after Stop the status says "${status}"`);
    return failures;
  } finally {
    await page.close();
  }
}

// Bells rung faster than they sound: one sounds and two wait, as on the
// sound card; the rest are dropped rather than ringing on for seconds.
async function CheckBellBound(browser, url) {
  const page = await browser.newPage();
  try {
    await InstallHarness(page);
    await page.goto(url, {waitUntil: 'load'});
    await page.click('[data-program="zolty"]');  // the click lets Web Audio start
    // The menu, long after the bells of its start have sounded.
    await page.waitForFunction(() => pcHarness.nowMs() >= 4500 && pcHarness.audio, {polling: 5, timeout: EndMs});
    const played = await page.evaluate(() => {
      const before = pcHarness.oscillators;
      for (let bell = 0; bell < 8; ++bell) pcHarness.ring();
      return pcHarness.oscillators - before;
    });
    return played === 3 ? [] : [`8 bells rung at once played ${played} times, not 3 (one sounding, two waiting)`];
  } finally {
    await page.close();
  }
}

module.exports = {CheckBellBound, CheckStop, Touch, StartByTouch, CheckMailLink, CheckCursorAfterEnd, CheckWidths, CheckReader};
