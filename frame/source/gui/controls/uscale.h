#pragma once
// UScale, one axis of a table: entry sizes with cached running positions, a
// default size past the entries and a zoom factor held in a UZoomValue.

#include "gui/app/uvalue.h"

#include <vector>

// An integer value 0..10000 standing for a zoom factor between a minimum and
// a maximum: the integer follows the square root of the factor's place in
// that range. Owned by its scale.
class UZoomValue: public UIntValue
{
public:
	DECLARE_CMCLASS (UZoomValue, UIntValue)

	// The maximum is whole: a caller's fraction is cut off.
	UZoomValue (double zoomMin = 0.0, int32 zoomMax = 1);
	UZoomValue (const UZoomValue& other);
	CmObject* clone () override;

	// Clamped to the range; the current zoom again notifies nobody.
	void setZoom (double zoom, bool reportEdit);
	void setIntValue (int32 value) override;
	// Ignored unless zoomMin < zoomMax; the zoom is applied again.
	void setZoomRange (double zoomMin, double zoomMax, bool reportEdit);
	double getZoom () const { return zoom; }
	double getZoomMin () const { return zoomMin; }
	double getZoomMax () const { return zoomMax; }

private:
	void applyZoom (double z, bool reportEdit, bool force);

	double zoom = 1.0;
	double zoomMin;
	double zoomMax;
};

// Reference counted; owns its zoom value. GUI thread only.
class UScale: public CmObject
{
public:
	DECLARE_CMCLASS (UScale, CmObject)

	UScale (double zoom = 1.0, double zoomMin = 0.0, double zoomMax = 1.0);
	// Shares the zoom value with a reference of its own.
	UScale (const UScale& other);
	~UScale () override;

	bool isEqual (CmObject* other) override;
	// The zoom value's changes become the scale's.
	void objectChanged (CmObject* changed, int32 message) override;
	// The zoom value's "BeginEdit" and "EndEdit" go to the message target
	// with "Scale" added.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	virtual void setZoom (double zoom);
	virtual double getZoom () const;
	// Borrowed.
	virtual UZoomValue* getZoomValue () const { return zoomValue; }
	virtual void setZoomRange (double zoomMin, double zoomMax);
	virtual double getZoomMax () const;
	virtual double getZoomMin () const;
	virtual int32 getCount () const { return static_cast<int32> (entries.size ()); }
	virtual void setDefaultSize (int32 size);
	virtual int32 getDefaultSize () const { return defaultSize; }
	// The first and third arguments are not used; answers the new count.
	virtual int32 appendEntry (int32 unused1, int32 size, int32 unused2);
	// Removes the entry at n - 1; sends nothing.
	virtual bool removeEntry (int32 n);
	virtual void removeAllEntries ();
	// 0 outside the entries.
	virtual int32 getSize (int32 index) const;
	// The start of the entry at index; always true.
	virtual bool getPosition (int32 index, int32* position, int32 unused);
	virtual bool getPosition (int32 index, int32& position);
	// The entry under the position; false when it lies past the entries.
	virtual bool findIndex (int32 position, int32* index);
	virtual int32 unzoomLength (double x) const;
	virtual int32 unzoomLength (int32 x) const;
	virtual int32 zoomLength (double x) const;
	virtual int32 zoomLength (int32 x) const;

	// The start of the entry at index.
	int32 positionOf (int32 index);
	void setNotifying (bool state) { notifying = state; }
	bool isNotifying () const { return notifying; }
	// Not retained.
	void setMessageTarget (CmObject* target) { messageTarget = target; }
	void setPositionsValid (bool state) { flags = state ? uint16 (flags | kPositionsValid) : uint16 (flags & ~kPositionsValid); }
	bool arePositionsValid () const { return (flags & kPositionsValid) != 0; }
	bool isZoomEditReported () const;

private:
	enum : uint16
	{
		kPositionsValid = 0x8
	};

	struct Entry
	{
		int32 size = 0;
		int32 end = -1;
	};

	void validatePositions ();

	std::vector<Entry> entries;
	bool notifying = false;
	int32 defaultSize = 20;
	UZoomValue* zoomValue = nullptr;
	CmObject* messageTarget = nullptr;
	uint16 flags = 0;
};
