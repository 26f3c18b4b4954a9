// What the site's step view (../step_drawing.js, ../step_view.js) draws
// through, in the lab's page: the lab shows a learner's steps in the very
// view the site shows the program's own in.
var morvuPage = {$: function (id) { return document.getElementById(id); }};
