/*
 * Places one text editor view in a document window, a panel or a modal dialog. The window and the
 * panel show a buffer given by the caller and share addEditor, editorOf and
 * compareTextEditorModel, which rely on the editor being the first subview. The dialog instead
 * keeps a text and a font of its own: setText and setFont store them, attachedToWindow hands them
 * to the editor, and getText reads back from the editor while its native control exists. Its
 * buttons report through objectChanged.
 */
#include "gui/views/utexteditordialog.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utexteditor.h"
#include "gui/controls/utexteditorview.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/uscheme.h"

#include <climits>
#include <new>

namespace utexteditordialog_detail {

constexpr int32 kEditorWindowStyle = 12537;
constexpr int32 kEditorDialogStyle = 0x1001;
constexpr int32 kOkTag = 1;
constexpr int32 kCancelTag = -1;

// The editor over the whole client area, attached to all sides and focused.
void addEditor (UWindow* window, UTextEditorBuffer* buffer, int32 viewStyle, const UFont* font)
{
	auto* editor = new UTextEditorView (URect (0, 0, window->getWidth (), window->getHeight ()), buffer, viewStyle);
	if (font)
		editor->setFont (*font);
	editor->setAttachment (UView::kAttachAll);
	// Has to be the first view added, since editorOf looks no further than the first subview.
	window->addView (editor);
	window->setFocusView (editor);
}

UTextEditorView* editorOf (UWindow* window)
{
	UView* first = window->getFirstSubview ();
	// The class check guards the cast; callers must expect null, also for a window without
	// subviews.
	return first && first->isKindOf ("UTextEditorView") ? static_cast<UTextEditorView*> (first) : nullptr;
}

URect documentFrame (const URect& frame)
{
	// An empty frame opens where a new document window would.
	return frame.rect.isEmpty () ? URect (50, 50, 550, 450) : frame;
}

} // namespace utexteditordialog_detail

using namespace utexteditordialog_detail;

int32 compareTextEditorModel (UWindow* window, FMessage* message)
{
	UTextEditorView* editor = editorOf (window);
	UTextEditorBuffer* buffer = editor ? editor->getBuffer () : nullptr;
	// A window without a buffer leaves here, so that an absent "Model" cannot compare equal to a
	// null buffer.
	if (!buffer)
		return 0;
	return message->getObject ("Model") == static_cast<CmObject*> (buffer) ? 1 : 0;
}

//------------------------------------------------------------------------
// UTextEditorWindow and UTextEditorPanel
//------------------------------------------------------------------------

UTextEditorWindow::UTextEditorWindow (const URect& frame, const char8* title, UTextEditorBuffer* buffer,
                                      int32 viewStyle, const UFont* font)
: UDocWindow (documentFrame (frame), kEditorWindowStyle, title)
{
	addEditor (this, buffer, viewStyle, font);
}

void UTextEditorWindow::setFont (const UFont& font)
{
	if (UTextEditorView* editor = editorOf (this))
		editor->setFont (font);
}

int32 UTextEditorWindow::handleMessage (FMessage* message)
{
	if (message->isMessage ("ModelCompare"))
		return compareTextEditorModel (this, message);
	return UWindow::handleMessage (message);
}

UTextEditorPanel::UTextEditorPanel (UWindow* /*parent*/, const char8* title, UTextEditorBuffer* buffer,
                                    int32 viewStyle, const UFont* font)
: UPanel (documentFrame (URect ()), kEditorWindowStyle, title)
{
	UWindow::setBackgroundColor (UBrush (1));
	addEditor (this, buffer, viewStyle, font);
}

void UTextEditorPanel::setFont (const UFont& font)
{
	if (UTextEditorView* editor = editorOf (this))
		editor->setFont (font);
}

int32 UTextEditorPanel::handleMessage (FMessage* message)
{
	if (message->isMessage ("ModelCompare"))
		return compareTextEditorModel (this, message);
	return UWindow::handleMessage (message);
}

//------------------------------------------------------------------------
// UTextEditorDialog
//------------------------------------------------------------------------

UTextEditorDialog::UTextEditorDialog (const URect& frame, const char16* title, int32 viewStyle)
: UModalDialog (frame, kEditorDialogStyle, title)
{
	UScheme* scheme = getScheme ();
	int32 margin = scheme ? scheme->getMetric (UScheme::getMetricIndex ("margin")) : 0;
	int32 buttonHeight = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonheight")) : 0;
	URect area (margin, margin, frame.rect.getWidth () - margin, frame.rect.getHeight () - margin);
	// The cast gives the null its type, as the view can also be built on a UTextEditorBuffer.
	editor = new UTextEditorView (area, static_cast<UValue*> (nullptr), viewStyle | UTextEditorView::kBorder);
	editor->setAttachment (kAttachAll);
	addView (editor);
	// Room for the button row added next: a button 20 high with a margin of 10 makes 20 + 2 * 10 =
	// 40.
	sizeToSubviews (margin, buttonHeight + 2 * margin);
	addButtonRow (kOkTag, kCancelTag, nullptr);
	setSizeLimits (URect (200, 150, INT_MAX, INT_MAX));
}

bool UTextEditorDialog::isEditorShown () const
{
	// The native control decides whether text moves to and from the editor or stays in the text
	// member.
	return editor && editor->getNativeControl ();
}

void UTextEditorDialog::setText (const char16* newText)
{
	text.assign (newText ? newText : u"");
	if (isEditorShown ())
		editor->setText (text.text16 (), true);
}

const char16* UTextEditorDialog::getText ()
{
	if (isEditorShown ())
	{
		UTextEditorBuffer fetched (true);
		editor->getText (fetched);
		// An empty buffer is handled apart, so its data pointer is not read.
		if (fetched.getUsedSize () == 0)
			text.assign (u"");
		else
			text.assign (static_cast<const char16*> (fetched.getData ()), fetched.countCharacters (), false);
	}
	return text.text16 ();
}

void UTextEditorDialog::setFont (const UFont& newFont)
{
	font = newFont;
	if (isEditorShown ())
		editor->setFont (font);
}

bool UTextEditorDialog::attachedToWindow (UView* parentView)
{
	UView::attachedToWindow (parentView);
	if (editor)
	{
		editor->setFont (font);
		// The text goes over as an untyped pointer, so the second argument has to tell wide from
		// 8-bit characters.
		editor->setText (text.isWideString () ? static_cast<const void*> (text.text16 ()) : text.text8 (),
		                 text.isWideString ());
		editor->takeFocus ();
	}
	return true;
}

void UTextEditorDialog::objectChanged (CmObject* object, int32 message)
{
	auto* value = dynamic_cast<UValue*> (object);
	if (!value)
		return;
	int32 tag = value->getTag ();
	if (tag == kOkTag)
	{
		// Has to run before close, as getText reads the editor only while its native control
		// exists; the text it stores is what later calls return.
		if (editor && (editor->getStyle () & UTextEditorView::kSyncOnFocus))
			getText ();
		if (editor)
			editor->focusLost ();
		// The flag starts out true and is cleared here alone, so leaving the dialog in another way
		// counts as cancelled.
		cancelled = false;
		close ();
	}
	else if (tag == kCancelTag)
	{
		if (editor)
			editor->focusLost ();
		close ();
	}
}
