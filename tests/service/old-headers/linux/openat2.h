// Stands in for the kernel header of system headers older than openat2: it defines nothing.
#pragma once
