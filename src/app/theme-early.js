// Runs as a classic blocking script at the top of <head>, before any style sheet is read: the
// stored theme is on the root element for the very first frame, so a light-theme user never
// sees a dark flash. A file of its own because the document allows no inline script.
{
  try {
    const theme = localStorage.getItem('tramelot.theme');
    if (theme) document.documentElement.setAttribute('data-theme', theme);
  } catch {
    // Storage refused: the default theme shows.
  }
}
