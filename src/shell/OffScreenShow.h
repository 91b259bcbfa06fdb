#pragma once

class QWidget;

// Showing the main window for the first time lays out and polishes its widgets, creates its
// native window and sets up its GL views and the web page's surface: about a second on a busy
// machine. Start-up does that while the splash shows, off the screen, so that when the splash's
// time is over the window only has to be put on the screen.

// Shows the window maximized without putting it on the screen: everything a first show sets up
// is set up, nothing is mapped.
void PrepareMaximizedOffScreen(QWidget* window);

// Puts a window prepared by PrepareMaximizedOffScreen on the screen, maximized, without setting
// its views up again.
void ShowPreparedMaximized(QWidget* window);
