// Run-time options of the sanitizer builds, linked into every program and test
// program: a finding ends the process with its call stack, so that none passes
// as a line in a log, and a child process started by a test reports the same
// way. Options in the environment (ASAN_OPTIONS, ...) still take precedence.

#define SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default"), used, no_sanitize ("address", "thread", "undefined"))) const char*

#if defined(__SANITIZE_ADDRESS__)
SANITIZER_HOOK __asan_default_options ()
{
	return "halt_on_error=1:detect_leaks=1";
}

SANITIZER_HOOK __ubsan_default_options ()
{
	return "halt_on_error=1:print_stacktrace=1";
}
#endif

#if defined(__SANITIZE_THREAD__)
SANITIZER_HOOK __tsan_default_options ()
{
	// Each test reports every race it meets and then fails (exit code 66).
	return "second_deadlock_stack=1:history_size=4:suppressions=" TSAN_SUPPRESSIONS;
}
#endif
