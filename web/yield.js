// The import msgview_yield of glue.cpp, as the module's own loader supplies
// it: it returns at once. page.js replaces it, when it instantiates the
// module, with a suspending import (WebAssembly.Suspending) that waits for the
// browser's next turn, where the browser can suspend a WebAssembly call.
mergeInto(LibraryManager.library, {
  msgview_yield: function () {},
});
