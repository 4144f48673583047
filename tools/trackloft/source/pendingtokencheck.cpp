/*
 * Keeps the requests in arrival order as entries that own their references, so that a batch can be
 * taken out whole and put back ahead of what came meanwhile.
 */
#include "pendingtokencheck.h"

#include "storage/fnpath.h"

PendingTokenCheck::Start::Start ()
{
	requests.ownership = 2;
}

PendingTokenCheck::Start::~Start ()
{
	requests.removeAll ();
	if (path)
		path->release ();
}

void PendingTokenCheck::add (FNPath* path, CmArray& requests, ZlmrApplication* host, bool requestInHand,
                          const RequestIdentity& read)
{
	auto start = std::make_unique<Start> ();
	start->requests.addAll (requests);
	if (path)
		path->addRef ();
	// The reference taken above belongs to the entry: ~Start gives it back, whichever way the
	// entry goes.
	start->path = path;
	start->host = host;
	start->requestInHand = requestInHand;
	start->read = read;
	starts.push_back (std::move (start));
}

void PendingTokenCheck::dropLast ()
{
	if (!starts.empty ())
		starts.pop_back ();
}

PendingTokenCheck::Starts PendingTokenCheck::takeAll ()
{
	Starts taken;
	taken.swap (starts);
	return taken;
}

void PendingTokenCheck::putBack (Starts& taken)
{
	// Those that came meanwhile go after them.
	for (auto& start : starts)
		taken.push_back (std::move (start));
	// With A and B taken and C added since, starts becomes A, B, C; taken gets the emptied
	// pointers, which the clear drops.
	starts.swap (taken);
	taken.clear ();
}

bool PendingTokenCheck::isAwaiting (const RequestIdentity& read) const
{
	for (const auto& start : starts)
		if (start->read.isSameRequest (read))
			return true;
	return false;
}

ZlmrApplication* PendingTokenCheck::getHost () const
{
	// Null also when the first request was added with a null host.
	return starts.empty () ? nullptr : starts.front ()->host;
}
