#pragma once
// The check of the stored token that runs off the GUI thread, and what waits
// for its answer: the requests handed over meanwhile, in the order they came
// (each goes with that one answer), and the end of a run that was over before
// it came. GUI thread.

#include "requestclaim.h"

#include "collect/cmarray.h"

#include <memory>
#include <vector>

class FNPath;
class ZlmrApplication;
struct TokenCheckJob;

class PendingTokenCheck
{
public:
	PendingTokenCheck () = default;
	PendingTokenCheck (const PendingTokenCheck&) = delete;
	PendingTokenCheck& operator= (const PendingTokenCheck&) = delete;

	// A request that waits: its file (one reference), its tracks (shared),
	// its host and what it was when read.
	struct Start
	{
		FNPath* path = nullptr;
		CmArray requests {0, 10};
		ZlmrApplication* host = nullptr;
		bool requestInHand = false;
		RequestIdentity read;

		Start ();
		~Start ();
		Start (const Start&) = delete;
		Start& operator= (const Start&) = delete;
	};
	using Starts = std::vector<std::unique_ptr<Start>>;

	// The request waits for the answer, after those that came before it.
	void add (FNPath* path, CmArray& requests, ZlmrApplication* host, bool requestInHand, const RequestIdentity& read);
	// The one added last waits no more (it was decided without the network).
	void dropLast ();
	// Every request that waits, in order; none waits after.
	Starts takeAll ();
	// They wait again (a check asked anew answers for them).
	void putBack (Starts& starts);
	void clear () { starts.clear (); }

	bool isEmpty () const { return starts.empty (); }
	size_t getCount () const { return starts.size (); }
	// Whether a request of these bytes waits.
	bool isAwaiting (const RequestIdentity& read) const;
	// The host of the first request that waits, or null.
	ZlmrApplication* getHost () const;

	// The check under way (its owner starts and ends it), or null.
	TokenCheckJob* job = nullptr;
	// Its answer came while a request's reads were under way: it is taken
	// once they are done.
	bool answerWaitsForReads = false;
	// A run ended while the check or a request's reads went on: its end is
	// handled once they are done.
	bool runEndWaits = false;

private:
	Starts starts;
};
