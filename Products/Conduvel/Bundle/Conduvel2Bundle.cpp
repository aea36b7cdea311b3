// The bundle's own translation unit: the exchange library comes whole from
// its archive (see CMakeLists.txt); nothing else runs at load.
