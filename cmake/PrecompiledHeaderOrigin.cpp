// The origin of a precompiled header needs one source of its own (see
// TamloPrecompiledHeaders.cmake); it defines nothing.
