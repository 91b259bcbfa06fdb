// Drags carry the item's id as plain text (the 3D view reads nothing else); the buttons show one
// category or all of them.
document.querySelectorAll('[data-drag]').forEach(function (card) {
  card.addEventListener('dragstart', function (event) {
    event.dataTransfer.setData('text/plain', card.dataset.drag);
    event.dataTransfer.effectAllowed = 'copy';
  });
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
