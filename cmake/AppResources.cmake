# Laid out by the shell's resource step (filled in with the application shell).
