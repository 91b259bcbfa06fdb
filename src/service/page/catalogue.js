// Drags carry the item's id, or a house template's whole address, as plain text (the 3D view
// reads nothing else); the buttons show one category or all of them.
function dragAs(selector, textOf) {
  document.querySelectorAll(selector).forEach(function (card) {
    card.addEventListener('dragstart', function (event) {
      event.dataTransfer.setData('text/plain', textOf(card));
      event.dataTransfer.effectAllowed = 'copy';
    });
  });
}
dragAs('[data-drag]', function (card) { return card.dataset.drag; });
dragAs('[data-template]', function (card) {
  return new URL(card.dataset.template, document.baseURI).href;
});

document.querySelectorAll('nav button').forEach(function (button) {
  button.addEventListener('click', function () {
    var shown = button.dataset.show;
    document.querySelectorAll('section.category').forEach(function (section) {
      section.hidden = shown !== '' && section.dataset.category !== shown;
    });
    document.querySelectorAll('nav button').forEach(function (other) {
      other.classList.toggle('current', other === button);
    });
  });
});
