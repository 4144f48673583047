#include "base/fsingleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Shutdown is for good, so every case runs in a child process of its own and
// reports through a pipe what its singletons did.
int gReport = -1;

void report (const std::string& text)
{
	if (write (gReport, text.data (), text.size ())) {}
}

struct ChildRun
{
	std::string output;
	int exitCode;
};

// The child runs body and then ends through exit (), so that the exit-time
// actions run as in the program.
ChildRun runInChild (void (*body) ())
{
	int fds[2];
	if (pipe (fds) != 0)
		return {"", -1};
	fflush (nullptr);
	pid_t pid = fork ();
	if (pid == 0)
	{
		close (fds[0]);
		gReport = fds[1];
		body ();
		std::exit (0);
	}
	close (fds[1]);
	ChildRun run {"", -1};
	char buffer[256];
	ssize_t n;
	while ((n = read (fds[0], buffer, sizeof buffer)) > 0)
		run.output.append (buffer, size_t (n));
	close (fds[0]);
	int status = 0;
	if (pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status))
		run.exitCode = WEXITSTATUS (status);
	return run;
}

// A service that reports its release by its letter.
template <char Letter>
class Service: public FObject
{
public:
	~Service () override { report (std::string (1, Letter)); }

	static Service* instance (bool create) { return getSingletonInstance<Service> (theInstance, create); }

	static FObject* theInstance;
};
template <char Letter>
FObject* Service<Letter>::theInstance = nullptr;

using A = Service<'A'>;
using B = Service<'B'>;
using C = Service<'C'>;
using D = Service<'D'>;

TEST (FObject, SingletonsAreReleasedAtExitInRegistrationOrder)
{
	ChildRun run = runInChild ([] {
		if (FObject::isShuttingDown () || A::instance (false))
			report ("created too early;");
		B* b = B::instance (true);
		if (B::instance (true) != b)
			report ("created twice;");
		A::instance (true);
		C::instance (true);
		report ("exit:");
	});
	EXPECT_EQ (run.output, "exit:BAC");
	EXPECT_EQ (run.exitCode, 0);
}

TEST (FObject, ReleasedSingletonsAreGoneForGood)
{
	ChildRun run = runInChild ([] {
		A::instance (true);
		B::instance (true);
		// A second entry for the same variable finds null; a null variable is skipped.
		FObject::addSingleton (&A::theInstance);
		FObject::addSingleton (&C::theInstance);
		FObject* survivor = D::instance (true);
		survivor->addRef ();

		FObject::releaseSingletons ();
		report (";");
		report (FObject::isShuttingDown () ? "shutting down;" : "running;");
		report (A::theInstance || B::theInstance || D::theInstance ? "kept;" : "cleared;");
		report (A::instance (true) || C::instance (true) ? "created;" : "null;");

		// Registering after shutdown leaves the object alive and unreleased at exit.
		static FObject* late = new Service<'L'>;
		FObject::addSingleton (&late);
		report (late->getRefCount () == 1 ? "late alive;" : "late released;");
		// The release gave back only the registered reference.
		report (survivor->getRefCount () == 1 ? "survivor;" : "survivor lost;");
		survivor->release ();
		report ("exit:");
	});
	EXPECT_EQ (run.output, "AB;shutting down;cleared;null;late alive;survivor;Dexit:");
	EXPECT_EQ (run.exitCode, 0);
}

} // namespace
