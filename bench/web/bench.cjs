// The browser edition's figures, measured from outside as a visitor meets
// them, in the system's headless Chromium loading the page from a local
// static file server; each figure beside a reference made the same way in
// the same run:
//  - page weight: html + js + wasm (the font is inside the wasm), each file
//    gzip-compressed, both programs;
//  - load to zolty's first frame, median of several fresh loads, beside the
//    load of a bare page holding only a canvas from the same server;
//  - CPU while zolty waits in its line editor for 30 s: the page's main
//    thread and the whole browser, beside a bare page for the same time;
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

// CPU seconds of the browser and all its processes (renderer, GPU,
// network), from /proc.
function BrowserCpuSeconds(browserPid) {
  // Per process, so that one that ends meanwhile drops out of both ends.
  const parents = new Map(), seconds = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), Number(fields[1]));
      seconds.set(Number(pid), (Number(fields[11]) + Number(fields[12])) / 100);
    } catch (error) {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at)) if (at === browserPid) return true;
    return false;
  };
  const tree = new Map();
  for (const [pid, cpu] of seconds) if (inTree(pid)) tree.set(pid, cpu);
  return tree;
}

function CpuSince(before, after) {
  let total = 0;
  for (const [pid, cpu] of after) if (before.has(pid)) total += cpu - before.get(pid);
  return total;
}

// The page's main thread and the whole browser, in % of a core.
async function CpuShare(browser, page, seconds) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const pid = browser.process().pid;
  const before = await BusySeconds(session), browserBefore = BrowserCpuSeconds(pid);
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const busy = (await BusySeconds(session)) - before;
  const browserBusy = CpuSince(browserBefore, BrowserCpuSeconds(pid));
  const elapsed = (Date.now() - started) / 1000;
  return {page: 100 * busy / elapsed, browser: 100 * browserBusy / elapsed};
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
    report.waitingCpu = await CpuShare(browser, page, seconds);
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
    await page.close();
    const barePage = await browser.newPage();
    await barePage.goto(server.url + 'bare.html');
    report.bareCpu = await CpuShare(browser, barePage, seconds);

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
  const {waitingCpu: cpu, bareCpu: bareCpu} = report;
  console.log(`while zolty waits ${seconds} s in its line editor (${report.presentsWhileWaiting} frames drawn): page main thread ${cpu.page.toFixed(3)} %, whole browser ${cpu.browser.toFixed(2)} % of a core (bare page: ${bareCpu.page.toFixed(3)} %, ${bareCpu.browser.toFixed(2)} %; goal 0.5 %)`);
  console.log(`key to canvas: ${report.keyToCanvasMs.toFixed(2)} ms median; drawn before the next animation frame: ${report.keysDrawnBeforeNextFrame}`);
}

Main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
