/*
 * Adds two commands to a table's context menu and carries them out. "ContextMenu" appends them
 * with this view as their target, and the chosen one comes back as "MenuSelect" with its tag. Both
 * work on the outside bit set if there is one, else on the table's own selection.
 */
#include "gui/views/uselectallnoneview.h"

#include "base/fbitset.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/dialogs/umenu.h"
#include "gui/utranslator.h"
#include "gui/views/umatrixview.h"

#include <new>

MetaClass USelectAllNoneView::metaClass ("USelectAllNoneView", nullptr, nullptr, &UView::metaClass);

namespace {

const char16* selectAllNoneTranslation (const char16* text)
{
	const char16* translated = FTranslationTable::lookup (text);
	return translated ? translated : text;
}

// The table's size moved to the origin: a table at (10, 20, 110, 70) gives (0, 0, 100, 50).
// Without a table the frame is empty.
URect selectAllNoneFrame (UMatrixView* table)
{
	if (!table)
		return URect ();
	const Rect& r = table->getFrame ().rect;
	return URect (0, 0, r.right - r.left, r.bottom - r.top);
}

} // namespace

USelectAllNoneView::USelectAllNoneView (UMatrixView* table, BitSet* bits)
: UView (selectAllNoneFrame (table), nullptr)
, table (table)
, bits (bits)
{
	setAttachment (kAttachAll);
}

USelectAllNoneView::USelectAllNoneView (const USelectAllNoneView& other)
: UView (other)
, table (other.table)
, bits (other.bits)
{}

CmObject* USelectAllNoneView::clone ()
{
	return new (std::nothrow) USelectAllNoneView (*this);
}

int32 USelectAllNoneView::handleMessage (FMessage* message)
{
	if (!message || !table)
		return 0;
	if (message->isMessage ("ContextMenu"))
	{
		CmObject* found = message->getObject ("Menu");
		if (!found || !found->isKindOf ("UMenu") || !message->getObject ("Where"))
			return -1;
		auto* menu = static_cast<UMenu*> (found);
		const BitSet& selection = bits ? *bits : table->getSelection ();
		// Select All needs a clear bit and Select None a set one: with 3 of 8 bits set both are
		// enabled, with 8 of 8 only Select None, and a set without bits disables both.
		uint32 count = selection.countBits ();
		if (menu->countItems () > 0)
			menu->appendCommandItem (u"~-~", 0, nullptr);
		if (UMenuItem* item = menu->appendCommandItem (selectAllNoneTranslation (u"Select All"), kSelectAllTag, this))
			item->setEnabled (count < selection.getBitCount ());
		if (UMenuItem* item = menu->appendCommandItem (selectAllNoneTranslation (u"Select None"), kSelectNoneTag, this))
			item->setEnabled (count > 0);
		return 2;
	}
	if (message->isMessage ("MenuSelect"))
	{
		int64 tag = message->getInt64 ("Tag");
		if (tag == kSelectAllTag)
		{
			if (bits)
				bits->setAll ();
			else
				table->selectAll ();
		}
		else if (tag == kSelectNoneTag)
		{
			if (bits)
				bits->clearAll ();
			else
				table->selectNone ();
		}
		table->invalid ();
		return 1;
	}
	return 0;
}
