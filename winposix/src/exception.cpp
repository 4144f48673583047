// Faults as structured exceptions: the POSIX signals of a fault become an
// exception record and an x86-64 context for the unhandled-exception filter.

#include "windows.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#ifndef UC_SIGCONTEXT_SS
#define UC_SIGCONTEXT_SS 0x2  // the kernel put SS into the top of the CS/GS/FS word
#endif

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr int kSignalCount = sizeof (kSignals) / sizeof (kSignals[0]);

// The filter writes a whole report with the stack it is given: room for
// that, also in sanitizer builds, where frames are larger.
constexpr size_t kAlternateStackSize = 512 * 1024;

// A fault this close below the stack pointer (or at it) ran into the end of the stack.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

struct FilterState
{
	std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> filter {nullptr};
	std::mutex lock;
	bool installed = false;
	struct sigaction previous[kSignalCount];
};

FilterState& filterState ()
{
	static auto* state = new FilterState;
	return *state;
}

// Set while this thread's filter runs: a second fault in it must not call it again.
thread_local bool dispatching = false;

void ensureAlternateStack ()
{
	stack_t current {};
	if (sigaltstack (nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
	    current.ss_size >= kAlternateStackSize)
		return;
	size_t page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
	void* memory = mmap (nullptr, kAlternateStackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (memory == MAP_FAILED)
		return;
	// The lowest page stays a guard, so an overflow of this stack faults too.
	mprotect (memory, page, PROT_NONE);
	stack_t stack {};
	stack.ss_sp = static_cast<char*> (memory) + page;
	stack.ss_size = kAlternateStackSize;
	stack.ss_flags = 0;
	sigaltstack (&stack, nullptr);
}

WORD segmentRegister (int which)
{
	WORD value = 0;
	switch (which)
	{
		case 0: asm volatile ("mov %%ds, %0" : "=r"(value)); break;
		case 1: asm volatile ("mov %%es, %0" : "=r"(value)); break;
		default: asm volatile ("mov %%ss, %0" : "=r"(value)); break;
	}
	return value;
}

void readContext (const ucontext_t* uc, CONTEXT& context)
{
	const greg_t* g = uc->uc_mcontext.gregs;
	context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
	context.Rax = static_cast<ULONGLONG> (g[REG_RAX]);
	context.Rcx = static_cast<ULONGLONG> (g[REG_RCX]);
	context.Rdx = static_cast<ULONGLONG> (g[REG_RDX]);
	context.Rbx = static_cast<ULONGLONG> (g[REG_RBX]);
	context.Rsp = static_cast<ULONGLONG> (g[REG_RSP]);
	context.Rbp = static_cast<ULONGLONG> (g[REG_RBP]);
	context.Rsi = static_cast<ULONGLONG> (g[REG_RSI]);
	context.Rdi = static_cast<ULONGLONG> (g[REG_RDI]);
	context.R8 = static_cast<ULONGLONG> (g[REG_R8]);
	context.R9 = static_cast<ULONGLONG> (g[REG_R9]);
	context.R10 = static_cast<ULONGLONG> (g[REG_R10]);
	context.R11 = static_cast<ULONGLONG> (g[REG_R11]);
	context.R12 = static_cast<ULONGLONG> (g[REG_R12]);
	context.R13 = static_cast<ULONGLONG> (g[REG_R13]);
	context.R14 = static_cast<ULONGLONG> (g[REG_R14]);
	context.R15 = static_cast<ULONGLONG> (g[REG_R15]);
	context.Rip = static_cast<ULONGLONG> (g[REG_RIP]);
	context.EFlags = static_cast<DWORD> (g[REG_EFL]);
	// CS, GS, FS and (when the kernel says so) SS share one word, 16 bits each.
	auto segments = static_cast<uint64_t> (g[REG_CSGSFS]);
	context.SegCs = static_cast<WORD> (segments);
	context.SegGs = static_cast<WORD> (segments >> 16);
	context.SegFs = static_cast<WORD> (segments >> 32);
	context.SegSs = (uc->uc_flags & UC_SIGCONTEXT_SS) ? static_cast<WORD> (segments >> 48) : segmentRegister (2);
	// DS and ES are not saved; user code cannot change them on x86-64.
	context.SegDs = segmentRegister (0);
	context.SegEs = segmentRegister (1);
	if (uc->uc_mcontext.fpregs)
	{
		static_assert (sizeof (*uc->uc_mcontext.fpregs) >= sizeof (XMM_SAVE_AREA32));
		memcpy (&context.FltSave, uc->uc_mcontext.fpregs, sizeof (XMM_SAVE_AREA32));
		context.MxCsr = context.FltSave.MxCsr;
		context.ContextFlags |= CONTEXT_FLOATING_POINT;
	}
}

void writeContext (const CONTEXT& context, ucontext_t* uc)
{
	greg_t* g = uc->uc_mcontext.gregs;
	if ((context.ContextFlags & CONTEXT_INTEGER) == CONTEXT_INTEGER)
	{
		g[REG_RAX] = static_cast<greg_t> (context.Rax);
		g[REG_RCX] = static_cast<greg_t> (context.Rcx);
		g[REG_RDX] = static_cast<greg_t> (context.Rdx);
		g[REG_RBX] = static_cast<greg_t> (context.Rbx);
		g[REG_RSI] = static_cast<greg_t> (context.Rsi);
		g[REG_RDI] = static_cast<greg_t> (context.Rdi);
		g[REG_R8] = static_cast<greg_t> (context.R8);
		g[REG_R9] = static_cast<greg_t> (context.R9);
		g[REG_R10] = static_cast<greg_t> (context.R10);
		g[REG_R11] = static_cast<greg_t> (context.R11);
		g[REG_R12] = static_cast<greg_t> (context.R12);
		g[REG_R13] = static_cast<greg_t> (context.R13);
		g[REG_R14] = static_cast<greg_t> (context.R14);
		g[REG_R15] = static_cast<greg_t> (context.R15);
	}
	if ((context.ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL)
	{
		g[REG_RIP] = static_cast<greg_t> (context.Rip);
		g[REG_RSP] = static_cast<greg_t> (context.Rsp);
		g[REG_RBP] = static_cast<greg_t> (context.Rbp);
		g[REG_EFL] = static_cast<greg_t> (context.EFlags);
	}
	if ((context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT && uc->uc_mcontext.fpregs)
		memcpy (uc->uc_mcontext.fpregs, &context.FltSave, sizeof (XMM_SAVE_AREA32));
}

DWORD floatingPointCode (int code)
{
	switch (code)
	{
		case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
		case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
		case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
		case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
		case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
		case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
		case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
		default: return EXCEPTION_FLT_INVALID_OPERATION;
	}
}

void readRecord (int signal, const siginfo_t* info, const ucontext_t* uc, EXCEPTION_RECORD& record, CONTEXT& context)
{
	auto address = reinterpret_cast<ULONG_PTR> (info->si_addr);
	record.ExceptionAddress = reinterpret_cast<PVOID> (context.Rip);
	switch (signal)
	{
		case SIGSEGV:
		case SIGBUS:
		{
			// The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
			auto error = static_cast<uint64_t> (uc->uc_mcontext.gregs[REG_ERR]);
			record.NumberParameters = 2;
			record.ExceptionInformation[0] = (error & 0x10) ? 8 : (error & 0x2) ? 1 : 0;
			record.ExceptionInformation[1] = address;
			if (signal == SIGBUS)
				record.ExceptionCode = info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
			else if (address <= context.Rsp + 256 && address + kStackOverflowReach >= context.Rsp)
				record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
			else
				record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
			if (record.ExceptionCode == EXCEPTION_DATATYPE_MISALIGNMENT)
				record.NumberParameters = 0;
			break;
		}
		case SIGILL:
			record.ExceptionCode = (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
			                           ? EXCEPTION_PRIV_INSTRUCTION
			                           : EXCEPTION_ILLEGAL_INSTRUCTION;
			break;
		case SIGFPE:
			record.ExceptionCode = floatingPointCode (info->si_code);
			break;
		case SIGTRAP:
			if (info->si_code == TRAP_TRACE)
				record.ExceptionCode = EXCEPTION_SINGLE_STEP;
			else
			{
				record.ExceptionCode = EXCEPTION_BREAKPOINT;
				// After INT3 the processor points past it; Windows names the instruction itself.
				if (info->si_code == SI_KERNEL)
					context.Rip--;
				record.ExceptionAddress = reinterpret_cast<PVOID> (context.Rip);
			}
			break;
	}
}

// The system's default: the process dies of the signal. A fault would come
// back on return anyway; a trap or a sent signal would not, so it is raised
// again, to arrive once this handler returns.
void dieOfSignal (int signal)
{
	struct sigaction byDefault {};
	byDefault.sa_handler = SIG_DFL;
	sigemptyset (&byDefault.sa_mask);
	sigaction (signal, &byDefault, nullptr);
	raise (signal);
}

void onFault (int signal, siginfo_t* info, void* data)
{
	auto* uc = static_cast<ucontext_t*> (data);
	LPTOP_LEVEL_EXCEPTION_FILTER filter = filterState ().filter.load ();
	if (!filter || dispatching)
	{
		dieOfSignal (signal);
		return;
	}
	int savedErrno = errno;
	dispatching = true;
	EXCEPTION_RECORD record {};
	CONTEXT context {};
	readContext (uc, context);
	readRecord (signal, info, uc, record, context);
	EXCEPTION_POINTERS pointers {&record, &context};
	LONG answer = filter (&pointers);
	dispatching = false;
	errno = savedErrno;

	if (answer == EXCEPTION_CONTINUE_EXECUTION)
		writeContext (context, uc);
	else if (answer == EXCEPTION_EXECUTE_HANDLER)
		_exit (static_cast<int> (record.ExceptionCode));
	else
		dieOfSignal (signal);
}

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter (LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
	FilterState& state = filterState ();
	std::lock_guard<std::mutex> guard (state.lock);
	LPTOP_LEVEL_EXCEPTION_FILTER previous = state.filter.exchange (filter);
	if (filter)
	{
		ensureAlternateStack ();
		if (!state.installed)
		{
			struct sigaction action {};
			action.sa_sigaction = &onFault;
			action.sa_flags = SA_SIGINFO | SA_ONSTACK;
			sigemptyset (&action.sa_mask);
			for (int i = 0; i < kSignalCount; i++)
				sigaction (kSignals[i], &action, &state.previous[i]);
			state.installed = true;
		}
	}
	else if (state.installed)
	{
		for (int i = 0; i < kSignalCount; i++)
			sigaction (kSignals[i], &state.previous[i], nullptr);
		state.installed = false;
	}
	return previous;
}
