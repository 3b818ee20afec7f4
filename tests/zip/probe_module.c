/* A library for the tests to load: what another program has loaded cannot
   be replaced while it is. */
__declspec(dllexport) int ProbeModuleValue(void) { return 42; }
