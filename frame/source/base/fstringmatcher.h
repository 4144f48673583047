#pragma once
// The string matcher: finds among described objects those whose text begins
// with, contains or resembles a search text, for autocomplete and menu filters.

#include "base/fbitset.h"
#include "base/fobjectdescription.h"

struct MatchResult
{
	enum Kind : int32
	{
		kBeginsWith = 0,
		kContains = 1,
		kSimilar = 2
	};

	int32 kind = kBeginsWith;
	// Lower is better; 0 except for similar texts.
	int32 score = 0;
	// Bit i: unit i of the text is part of the match.
	BitSet positions;
};

class IStringMatchList: public FUnknown
{
public:
	virtual int32 getCount () = 0;
	// Borrowed; null out of range.
	virtual IObjectDescription* getDescription (int32 index) = 0;
	// Points into the list, valid while it lives; null out of range.
	virtual const MatchResult* getMatchResult (int32 index) = 0;

	static const FUID iid;
};

class IStringMatcher: public FUnknown
{
public:
	// result may be null.
	virtual bool match (const char16* text, MatchResult* result) = 0;
	// A new list with one reference for the caller, or null.
	virtual IStringMatchList* matchList (IObjectDescriptionList* list) = 0;

	static const FUID iid;
};

class FStringMatchItem: public FObject
{
public:
	DECLARE_FCLASS (FStringMatchItem, FObject)

	FStringMatchItem (IObjectDescription* description, const MatchResult& result);
	~FStringMatchItem () override;

	IObjectDescription* description;
	MatchResult result;
};

// Items in ascending order of score; an item goes before those of its own score.
class FStringMatchList: public FObject, public IStringMatchList
{
public:
	DECLARE_FCLASS (FStringMatchList, FObject)

	FStringMatchList ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// An item that cannot be made is left out.
	bool add (IObjectDescription* description, const MatchResult& result);
	bool removeAt (int32 index);

	int32 getCount () override;
	IObjectDescription* getDescription (int32 index) override;
	const MatchResult* getMatchResult (int32 index) override;

private:
	struct ByScore
	{
		static int32 compare (const TRefHolder<FStringMatchItem>& a, const TRefHolder<FStringMatchItem>& b);
	};
	TOrderedArray<TRefHolder<FStringMatchItem>, ByScore> items;
};

// Immutable: one matcher per search text.
class FStringMatcher: public FObject, public IStringMatcher
{
public:
	DECLARE_FCLASS (FStringMatcher, FObject)

	explicit FStringMatcher (const char16* searchText);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	bool match (const char16* text, MatchResult* result) override;
	// Begins-with and contains matches; only when there are none, the similar
	// matches of the best score.
	IStringMatchList* matchList (IObjectDescriptionList* list) override;

private:
	String searchText;

	bool matchSimilar (const ConstString& candidate, MatchResult& result) const;
};

// The creation reference goes to the caller; null when it cannot be made.
IStringMatcher* createStringMatcher (const char16* searchText);
