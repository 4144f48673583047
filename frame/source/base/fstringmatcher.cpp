/*
 * Tests texts against a search text in three steps, from strict to loose: as their beginning, as a
 * part of them, then by edit distance. FStringMatcher::match does this for one text and fills a
 * MatchResult; matchList runs it over a description list and collects the hits in an
 * FStringMatchList, sorted by score. Each hit holds a reference to its description. Similar hits
 * are pruned only after the whole source list has been read, since the best score and the presence
 * of a stricter hit are known only then.
 */
#include "base/fstringmatcher.h"

#include <new>

// constinit makes these constants ready before any dynamic initializer runs, so static objects
// elsewhere can compare against them.
constinit const FUID IStringMatcher::iid (0x58EC8290, 0x8C224BF0, 0x85CDD8D3, 0x67EFA7C1);
constinit const FUID IStringMatchList::iid (0x897D53D5, 0xDB8B4232, 0xA2D72FE3, 0xF83ED9B0);

namespace {

// Edit-distance cells; any access outside reads and writes a spare cell.
class DistanceMatrix
{
public:
	DistanceMatrix (int32 rows, int32 columns) : rows (rows), columns (columns)
	{
		cells = new (std::nothrow) int32[size_t (rows) * size_t (columns)];
	}
	~DistanceMatrix () { delete[] cells; }

	bool isValid () const { return cells != nullptr; }
	int32& at (int32 row, int32 column)
	{
		if (!cells || row < 0 || row >= rows || column < 0 || column >= columns)
			return spare;
		return cells[size_t (row) * size_t (columns) + size_t (column)];
	}

private:
	int32 rows;
	int32 columns;
	int32* cells;
	int32 spare = 0;
};

} // namespace

FStringMatchItem::FStringMatchItem (IObjectDescription* description, const MatchResult& result)
: description (description), result (result)
{
	if (description)
		description->addRef ();
}

FStringMatchItem::~FStringMatchItem ()
{
	if (description)
		description->release ();
}

int32 FStringMatchList::ByScore::compare (const TRefHolder<FStringMatchItem>& a, const TRefHolder<FStringMatchItem>& b)
{
	// An empty holder ranks like score 0, level with the begins-with and contains hits.
	int32 x = a ? a->result.score : 0;
	int32 y = b ? b->result.score : 0;
	return x < y ? -1 : (x > y ? 1 : 0);
}

FStringMatchList::FStringMatchList ()
: items (0, 10)
{}

tresult FStringMatchList::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IStringMatchList::iid == iid)
	{
		// The caller receives its own reference. The cast matters because the class has two bases,
		// and the interface pointer can differ from the object's address.
		addRef ();
		*obj = static_cast<IStringMatchList*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool FStringMatchList::add (IObjectDescription* description, const MatchResult& result)
{
	FStringMatchItem* item = new (std::nothrow) FStringMatchItem (description, result);
	if (!item)
		return false;
	TRefHolder<FStringMatchItem> holder (item, false);
	// Stops at the first item whose score is not lower. With scores 0, 0, 2, a new 1 goes to index
	// 2 and a new 0 to index 0, so hits of equal score end up in reverse order of arrival.
	int32 index = 0;
	while (index < items.getCount () && items.at (index)->result.score < result.score)
		index++;
	return items.insertAt (index, holder);
}

bool FStringMatchList::removeAt (int32 index)
{
	return items.removeAt (index);
}

int32 FStringMatchList::getCount ()
{
	return items.getCount ();
}

IObjectDescription* FStringMatchList::getDescription (int32 index)
{
	if (index < 0 || index >= items.getCount ())
		return nullptr;
	return items.at (index)->description;
}

const MatchResult* FStringMatchList::getMatchResult (int32 index)
{
	if (index < 0 || index >= items.getCount ())
		return nullptr;
	return &items.at (index)->result;
}

FStringMatcher::FStringMatcher (const char16* searchText)
: searchText (searchText)
{}

tresult FStringMatcher::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IStringMatcher::iid == iid)
	{
		addRef ();
		*obj = static_cast<IStringMatcher*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool FStringMatcher::match (const char16* text, MatchResult* result)
{
	ConstString candidate (text);
	if (candidate.isEmpty ())
		return false;

	MatchResult local;
	MatchResult& r = result ? *result : local;
	int32 n = searchText.length ();

	// Only the first n units are compared. This kind sets no position bits: the match is known to
	// cover units 0 to n - 1.
	if (candidate.compare (searchText, n, kCaseInsensitive) == 0)
	{
		r.kind = MatchResult::kBeginsWith;
		r.score = 0;
		return true;
	}

	int32 found = candidate.findNext (0, searchText, -1, kCaseInsensitive, -1);
	if (found >= 0)
	{
		// Marks the units found: a two-unit search text found at 3 sets bits 3 and 4. Bits are
		// added to those already in the result, which is why matchList passes a fresh one for each
		// text.
		for (int32 i = found; i < found + n; i++)
			r.positions.setBit (uint32 (i));
		r.kind = MatchResult::kContains;
		r.score = 0;
		return true;
	}

	return matchSimilar (candidate, r);
}

bool FStringMatcher::matchSimilar (const ConstString& candidate, MatchResult& result) const
{
	int32 m = candidate.length ();
	int32 n = searchText.length ();
	// One row per search unit and one column per candidate unit, plus row and column 0 for the
	// empty prefixes. Memory grows with the product of both lengths.
	DistanceMatrix d (n + 1, m + 1);
	if (!d.isValid ())
		return false;
	// Turning an empty prefix into j units takes j insertions; the column below is the same for
	// deletions.
	for (int32 j = 0; j <= m; j++)
		d.at (0, j) = j;
	for (int32 i = 0; i <= n; i++)
		d.at (i, 0) = i;

	BitSet positions;
	int32 matched = 0;
	for (int32 j = 1; j <= m; j++)
	{
		char16 a = ConstString::toLower (candidate.charAt16 (uint32 (j - 1)));
		// Set when the candidate unit occurs anywhere in the search text, whatever its place
		// there.
		bool any = false;
		for (int32 i = 1; i <= n; i++)
		{
			char16 b = ConstString::toLower (searchText.charAt16 (uint32 (i - 1)));
			int32 cost = 1;
			if (a == b)
			{
				cost = 0;
				any = true;
			}
			// The cheapest of three ways here: skip a search unit, skip a candidate unit, or pair
			// the two, which is free when they are equal. All three cells were filled earlier in
			// this column or in the one before.
			int32 best = d.at (i - 1, j) + 1;
			if (d.at (i, j - 1) + 1 < best)
				best = d.at (i, j - 1) + 1;
			if (d.at (i - 1, j - 1) + cost < best)
				best = d.at (i - 1, j - 1) + cost;
			d.at (i, j) = best;
		}
		if (any)
		{
			positions.setBit (uint32 (j - 1));
			matched++;
		}
	}

	int32 distance = d.at (n, m);
	// Searching "abc" in "cab" gives distance 2 and 3 matched units, so it passes with score 2 / 3
	// = 0; "cut" against "cat" has only 2 matched units and fails. The lower bound also keeps the
	// division below from a zero divisor.
	if (distance >= 10 || matched < 3)
		return false;
	result.kind = MatchResult::kSimilar;
	result.score = distance / matched;
	result.positions = positions;
	return true;
}

IStringMatchList* FStringMatcher::matchList (IObjectDescriptionList* list)
{
	FStringMatchList* matches = new (std::nothrow) FStringMatchList;
	if (!matches)
		return nullptr;

	int32 best = -1;
	bool anySimilar = false;
	bool anyExact = false;
	int32 count = list ? list->getCount () : 0;
	for (int32 i = 0; i < count; i++)
	{
		IObjectDescription* d = list->getAt (i);
		if (!d)
			continue;
		MatchResult result;
		if (!match (d->getText (), &result))
			continue;
		if (result.kind == MatchResult::kSimilar)
		{
			anySimilar = true;
			if (best < 0 || result.score < best)
				best = result.score;
		}
		else
			anyExact = true;
		matches->add (d, result);
	}

	if (anySimilar)
	{
		// Runs backwards because removing an item shifts the later ones down, and those have been
		// checked already.
		for (int32 i = matches->getCount () - 1; i >= 0; i--)
		{
			const MatchResult* r = matches->getMatchResult (i);
			if (r->kind == MatchResult::kSimilar && (anyExact || r->score > best))
				matches->removeAt (i);
		}
	}
	return matches;
}

IStringMatcher* createStringMatcher (const char16* searchText)
{
	FStringMatcher* matcher = new (std::nothrow) FStringMatcher (searchText);
	return matcher ? static_cast<IStringMatcher*> (matcher) : nullptr;
}
