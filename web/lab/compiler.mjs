// The compiler as the lab calls it: clang++ over a tree of files given by
// path, resolving to {ok, files, stderr, stdout} whether it succeeded or not
// (stderr has the standard output too; stdout is it alone, as a syntax
// tree's dump comes).
// progress({doneLength, totalLength}) is told while the compiler's files
// load, on its first run.
export function wrap(runClang, runLLVM, progress) {
  const decoder = new TextDecoder();
  function tree(files) {
    const top = {};
    for (const [path, content] of Object.entries(files)) {
      const parts = path.split('/');
      let dir = top;
      for (const part of parts.slice(0, -1)) dir = dir[part] = dir[part] || {};
      dir[parts[parts.length - 1]] = content;
    }
    return top;
  }
  function flat(node, prefix, out) {
    for (const [name, content] of Object.entries(node || {})) {
      if (typeof content === 'string' || content instanceof Uint8Array) out[prefix + name] = content;
      else flat(content, prefix + name + '/', out);
    }
    return out;
  }
  async function run(command, args, files) {
    let stderr = '', stdout = '';
    const options = {stderr: (bytes) => { if (bytes) stderr += decoder.decode(bytes, {stream: true}); },
                     stdout: (bytes) => {
                       if (!bytes) return;
                       const text = decoder.decode(bytes, {stream: true});
                       stderr += text;
                       stdout += text;
                     },
                     fetchProgress: progress || (() => {})};
    try {
      const out = await command(args, tree(files), options);
      return {ok: true, files: flat(out, '', {}), stderr, stdout};
    } catch (error) {
      if (error && typeof error.code === 'number' && error.files) return {ok: false, files: flat(error.files, '', {}), stderr, stdout};
      throw error;
    }
  }
  return {
    cc: (args, files) => run(runClang, ['clang++'].concat(args), files),
    // The learner's line and column at the engine's offsets into the module.
    symbolize: async (wasm, offsets, codeOffset) => {
      const result = await run(runLLVM, ['llvm-symbolizer', '--obj=lab.wasm', '--adjust-vma=' + codeOffset,
        '--no-inlines', ...offsets.map((o) => '0x' + o.toString(16))], {'lab.wasm': wasm});
      return result.stderr;
    },
  };
}
