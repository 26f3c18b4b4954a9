// Preloaded with `node -r`: Node.js as an engine without WebAssembly SIMD
// would be, as far as the web layer asks it (morvuEngineHasSimd in
// web/module_choice.js), so the launcher takes a program's plain module.
'use strict';
WebAssembly.validate = function () {
  return false;
};
