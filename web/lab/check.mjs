// The lab under Node.js: compiles a learner's operation file and checks it
// against the program's own compiled operation, as the page's worker does.
//
//   node check.mjs SOURCES.js BIN_DIR PROGRAM FILE.cpp [VALUES...]
//
// SOURCES.js is the build's lab/sources.js, BIN_DIR the web build's bin/
// (the program's NAME.js and NAME.wasm). FILE.cpp "-" takes the program's own
// operation, "empty" the signature with an empty body. Prints each list's
// verdict and the times; the status is 0 when every list is the same, 1 when
// one differs, 2 when the file does not compile.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { wrap } from './compiler.mjs';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const lab = require('./lab.js');

export async function loadCompiler() {
  const t0 = performance.now();
  const { runClang, runLLVM } = await import(path.join(here, 'node_modules/@yowasp/clang/gen/bundle.js'));
  const compiler = wrap(runClang, runLLVM);
  // The first run loads the compiler's module and its files.
  await compiler.cc(['--version'], {});
  return { compiler, loaded: performance.now() - t0 };
}

export async function ownModule(binDir, program) {
  const factory = require(path.resolve(binDir, program + '.js'));
  return factory({ wasmBinary: readFileSync(path.resolve(binDir, program + '.wasm')) });
}

export async function checkFile(compiler, sources, own, program, source, values, cache) {
  const t0 = performance.now();
  const built = await lab.build(compiler.cc, sources, program, source, cache);
  if (!built.ok) return { built, results: null, time: performance.now() - t0 };
  const codeOffset = lab.codeOffset(built.wasm);
  const locate = async (offsets) => {
    if (!offsets || offsets.length === 0) return null;
    return lab.firstInFile(await compiler.symbolize(built.wasm, offsets, codeOffset), built.file);
  };
  const results = await lab.check(built, own, values, locate);
  return { built, results, time: performance.now() - t0 };
}

async function main() {
  const [sourcesJs, binDir, program, file, ...values] = process.argv.slice(2);
  const sources = require(path.resolve(sourcesJs));
  const source = file === '-' ? lab.exercise(sources, program).own
    : file === 'empty' ? lab.emptyText(sources, program) : readFileSync(file, 'utf8');
  const { compiler, loaded } = await loadCompiler();
  const own = await ownModule(binDir, program);
  const { built, results, time } = await checkFile(compiler, sources, own, program, source,
                                                   values.map(Number), {});
  for (const d of built.diagnostics) {
    if (d.own) console.log(`${d.line}:${d.column}: ${d.kind}: ${d.message}`);
  }
  if (!results) {
    if (built.diagnostics.length === 0) console.log(built.stderr);
    process.exitCode = 2;
    return;
  }
  for (const r of results) {
    console.log(`${r.name} (${r.values.join(' ') || 'empty'}): ${r.same ? 'same' : r.words.join('; ')}`);
  }
  console.log(`compiler loaded in ${loaded.toFixed(0)} ms; compiled, linked and checked in ${time.toFixed(0)} ms ` +
              `(harness ${built.timings.harness.toFixed(0)}, compile ${built.timings.compile.toFixed(0)}, link ${built.timings.link.toFixed(0)})`);
  process.exitCode = results.every((r) => r.same) ? 0 : 1;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
