// Which of a program's modules this engine runs: NAME.simd where the program
// has one (morvuSimdPrograms) and the engine compiles WebAssembly SIMD, else
// NAME. The one place the choice is made; the Node.js launcher and the page's
// module scripts ask it. The probe is a function returning i8x16.popcnt of a
// splat, an instruction of SIMD as every engine that ships it knows it.
var morvuEngineHasSimd = (function () {
  var answer;
  return function () {
    if (answer === undefined) {
      answer = typeof WebAssembly === 'object' && WebAssembly.validate(new Uint8Array([
        0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
        10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]));
    }
    return answer;
  };
})();
function morvuModuleOf(name) {
  return morvuSimdPrograms.indexOf(name) >= 0 && morvuEngineHasSimd() ? name + '.simd' : name;
}
