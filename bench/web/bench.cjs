// The browser edition's figures, measured from outside as a visitor meets
// them, in the system's headless Chromium loading the page from a local
// static file server; each figure beside a reference made the same way in
// the same run:
//  - page weight: html + js + wasm (the font is inside the wasm), each file
//    gzip-compressed, both programs;
//  - load to zolty's first frame, median of several fresh loads, beside the
//    load of a bare page holding only a canvas from the same server;
//  - CPU of the page's main thread while zolty waits in its line editor
//    (the cursor blinking) for 30 s, beside a bare page for the same time;
//  - key to canvas: from the key's event to the cells drawn, and whether it
//    came before the next animation frame.
//
//   node bench.cjs --page DIR [--seconds 30] [--loads 9]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {Serve, Launch, KeyEventOf, Press} = require('../../tests/web/browser.cjs');

function Arguments() {
  const options = {seconds: '30', loads: '9'};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  return options;
}

function Median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function PageWeight(folder) {
  const rows = [];
  for (const name of fs.readdirSync(folder).sort()) {
    if (!/\.(html|js|wasm)$/.test(name)) continue;
    const bytes = fs.readFileSync(path.join(folder, name));
    rows.push({name, bytes: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length});
  }
  return rows;
}

// The main thread's busy time of a page, in seconds.
async function BusySeconds(session) {
  const {metrics} = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

async function MainThreadShare(page, seconds) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const before = await BusySeconds(session);
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const busy = (await BusySeconds(session)) - before;
  return 100 * busy / ((Date.now() - started) / 1000);
}

async function Main() {
  const options = Arguments();
  const seconds = Number(options.seconds), loads = Number(options.loads);
  // The reference: a bare page with one canvas, served beside the real one.
  const bare = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-web-bare-'));
  for (const name of fs.readdirSync(options.page)) {
    fs.copyFileSync(path.join(options.page, name), path.join(bare, name));
  }
  fs.writeFileSync(path.join(bare, 'bare.html'),
                   '<!DOCTYPE html><title>bare</title><canvas width="720" height="400"></canvas>' +
                   '<script>requestAnimationFrame(() => { window.firstFrameMs = performance.now(); });</script>');
  const server = await Serve(bare);
  const browser = await Launch();
  const report = {};
  try {
    report.weight = PageWeight(options.page);

    const first = [], bareFirst = [];
    for (let i = 0; i < loads; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(server.url + 'index.html?run=zolty');
      await page.waitForFunction(() => pcTest.stats().firstFrameMs !== null, {timeout: 60000});
      first.push(await page.evaluate(() => pcTest.stats().firstFrameMs));
      const reference = await context.newPage();
      await reference.goto(server.url + 'bare.html');
      await reference.waitForFunction(() => window.firstFrameMs !== undefined, {timeout: 60000});
      bareFirst.push(await reference.evaluate(() => window.firstFrameMs));
      await context.close();
    }
    report.firstFrameMs = Median(first);
    report.bareFirstFrameMs = Median(bareFirst);

    // zolty's request, its first question: the line editor waits for a key.
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await page.goto(server.url + 'index.html?run=zolty');
    await page.waitForFunction(() => pcTest.nowMs() >= 1500, {polling: 5, timeout: 60000});
    await Press(session, KeyEventOf('Enter'));
    await page.waitForFunction(() => pcTest.nowMs() >= 5000, {timeout: 60000});
    const presentsBefore = await page.evaluate(() => pcTest.stats().presents);
    report.waitingCpuPercent = await MainThreadShare(page, seconds);
    report.presentsWhileWaiting = (await page.evaluate(() => pcTest.stats().presents)) - presentsBefore;
    // Key to canvas: a typed letter's cell, against the next animation frame.
    const delays = [], inFrame = [];
    for (const letter of 'abcdefghij') {
      await page.evaluate(() => {
        window.benchKey = new Promise((resolve) => {
          addEventListener('keydown', (event) => {
            const keyMs = performance.now();
            const presents = pcTest.stats().presents;
            requestAnimationFrame(() => {
              const stats = pcTest.stats();
              resolve({drawn: stats.presents > presents, delayMs: stats.lastPresentMs - keyMs});
            });
          }, {once: true, capture: true});
        });
      });
      await Press(session, KeyEventOf(letter));
      const result = await page.evaluate(() => window.benchKey);
      delays.push(result.delayMs);
      inFrame.push(result.drawn);
    }
    report.keyToCanvasMs = Median(delays);
    report.keysDrawnBeforeNextFrame = `${inFrame.filter(Boolean).length}/${inFrame.length}`;
    const barePage = await browser.newPage();
    await barePage.goto(server.url + 'bare.html');
    report.bareCpuPercent = await MainThreadShare(barePage, seconds);

  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(bare, {recursive: true, force: true});
  }

  const total = report.weight.reduce((sum, row) => sum + row.gzip, 0);
  console.log('page weight (gzip -9):');
  for (const row of report.weight) console.log(`  ${row.name.padEnd(12)} ${String(row.bytes).padStart(7)} B  ${String(row.gzip).padStart(7)} B`);
  console.log(`  total        ${(total / 1024).toFixed(1)} KiB compressed (goal 300 KB)`);
  console.log(`load to zolty's first frame: ${report.firstFrameMs.toFixed(1)} ms median of ${loads} (bare canvas page: ${report.bareFirstFrameMs.toFixed(1)} ms; goal 150 ms)`);
  console.log(`main thread while zolty waits ${seconds} s: ${report.waitingCpuPercent.toFixed(3)} % of a core, ${report.presentsWhileWaiting} frames (bare page: ${report.bareCpuPercent.toFixed(3)} %; goal 0.5 %)`);
  console.log(`key to canvas: ${report.keyToCanvasMs.toFixed(2)} ms median; drawn before the next animation frame: ${report.keysDrawnBeforeNextFrame}`);
}

Main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
