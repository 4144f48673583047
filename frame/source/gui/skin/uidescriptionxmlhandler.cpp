/*
 * Builds a description's element tree from XML and writes elements back as XML. The parser's
 * callbacks work as a state machine: state selects the rules for what may come next, current is
 * the element that receives text and nested children, and frames keeps the pair to restore at each
 * end tag. skipDepth counts the open tags of a subtree being ignored, and errorCode, once set,
 * keeps later callbacks from adding elements. After parse, takeDescription hands the tree to the
 * caller.
 */
#include "gui/skin/uidescriptionxmlhandler.h"

#include "base/fmemorystream.h"
#include "base/xmlparser2.h"
#include "base/xmlreader.h"
#include "base/xmlwriter.h"
#include "collect/cmarray.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uiwizard.h"

#include <cstring>

namespace {

enum Codes : int32
{
	kComment = 1,
	kSkin = 2,
	kHeaderCode = 3,
	kInfo = 4,
	kInclude = 5,
	kResourcesCode = 6,
	kBitmap = 8,
	kFilmstrip = 9,
	kDBitmap = 10,
	kBitmapCollection = 11,
	kPropertyCollection = 12,
	kSection = 13,
	kCursor = 14,
	kAnimation = 15,
	kBitmapFont = 17,
	kPreset = 20,
	kSchemeCode = 21,
	kColor = 22,
	kSize = 23,
	kTranslations = 26,
	kScriptsCode = 27,
	kScript = 28,
	kDefinitionsCode = 29,
	kDefine = 30,
	kCustomSettings = 31,
	kCustomItem = 32,
	kTemplates = 33,
	kFirstLayoutCode = 35,
	kFont = 37,
	kVariant = 38,
	kProperty = 41,
	kTemplateElement = 46,
	kWindowComposer = 102,
	kWindowComposerItem = 103,
	kTagList = 106,
	kTagItem = 107
};

} // namespace

UIDescriptionXmlHandler::UIDescriptionXmlHandler (FStream* stream, FFileSystem* fileSystem)
: description (new UIDescription), stream (stream),
  keepComments ((UIDescription::options & UIDescription::kKeepComments) != 0)
{
	// Matches the release in the destructor; the text constructor makes its own stream and needs
	// no extra reference.
	if (stream)
		stream->addRef ();
	if (fileSystem)
		description->setFileSystem (fileSystem, nullptr);
}

UIDescriptionXmlHandler::UIDescriptionXmlHandler (const char8* text, int32 length)
: description (new UIDescription),
  stream (new FMemoryStream (const_cast<char8*> (text), length)),
  keepComments ((UIDescription::options & UIDescription::kKeepComments) != 0)
{
}

UIDescriptionXmlHandler::~UIDescriptionXmlHandler ()
{
	if (description)
		description->release ();
	if (stream)
		stream->release ();
}

bool UIDescriptionXmlHandler::parse (UIWizard* wizard)
{
	if (!stream || !description)
		return false;
	// Used for the length of the parse only, to evaluate the conditions of variants, and cleared
	// again below.
	context = wizard;
	state = kDocument;
	current = nullptr;
	skipDepth = 0;
	frames.clear ();
	errorCode = 0;

	FXmlParser2 parser (this, nullptr);
	bool result = parser.parse (stream);
	// A parse the handler stopped reports one line less than it stood on.
	lineNumber = parser.getLineNumber () + (errorCode != 0 ? 1 : 0);
	// A failure for which the parser gives no code becomes 1, so that errorCode is not 0 after a
	// failed run.
	if (!result && errorCode == 0)
		errorCode = parser.getErrorCode () != 0 ? parser.getErrorCode () : 1;
	context = nullptr;
	return result && errorCode == 0;
}

const char8* UIDescriptionXmlHandler::getErrorMessage () const
{
	// The XML reader's texts: a misplaced element, else malformed data.
	if (errorCode == 0)
		return "";
	return errorCode == kUnexpectedTag ? "Unexpected Tag!" : "Xml data malformed!";
}

UIDescription* UIDescriptionXmlHandler::takeDescription (bool resolveTemplates)
{
	// The handler's reference passes to the caller. With description null the destructor releases
	// nothing, a second call returns null and parse refuses to run.
	UIDescription* result = description;
	description = nullptr;
	if (result && resolveTemplates)
		result->resolveTemplates ();
	return result;
}

void UIDescriptionXmlHandler::fail (IXmlParser2* parser, int32 code)
{
	// Set before the stop, so that a callback still delivered afterwards sees the error.
	errorCode = code;
	parser->stop ();
}

void UIDescriptionXmlHandler::startElement (IXmlParser2* parser, const char8* name, const char8** attributes)
{
	// Collected text belongs to the element that is still current, so it is flushed before current
	// can change; endElement does the same.
	flushText ();
	if (errorCode != 0)
		return;
	if (skipDepth > 0)
	{
		// Start tags count up and end tags count down: an ignored element with one child goes 1,
		// 2, 1, 0, and then the normal rules apply again.
		skipDepth++;
		return;
	}

	// Elements are resolved, written and released recursively: a deeper
	// element counts as misplaced, as in the binary form of attribute trees.
	if (static_cast<int32> (frames.size ()) >= kMaxDepth)
	{
		fail (parser, kUnexpectedTag);
		return;
	}

	int32 code = UIDescriptionElement::findElementCode (name);
	UIDescriptionElement* element = code >= 0 ? UIDescriptionElement::createElement (code) : nullptr;
	if (!element)
	{
		// An unknown tag is no error: it is ignored with its content. A known element in the wrong
		// place stops the parse further down.
		skipDepth = 1;
		return;
	}

	CmArray* list = UIDescriptionElement::newAttributeList ();
	for (const char8** a = attributes; a && a[0]; a += 2)
		UIDescriptionElement::setAttribute (list, a[0], a[1]);
	element->readAttributes (list);
	list->release ();

	if (!element->isValid ())
	{
		delete element;
		skipDepth = 1;
		return;
	}

	int32 nextState = state;
	UIDescriptionElement* nextCurrent = current;
	bool discard = false;
	// The pair before this element. A frame is pushed only for tags that are not skipped, since
	// endElement pops none while skipDepth is above 0.
	Frame frame {state, current};

	// Variants outside templates decide here and vanish; their content lands
	// where it would land without them.
	if (code == kVariant && (state == kDocument || state == kResources || state == kScheme || state == kDefinitions))
	{
		// Without a wizard the variant holds. Its frame restores an unchanged pair and is there
		// only to match its end tag.
		bool holds = !context || context->evaluateCondition (element->getName ().text8 (), nullptr);
		delete element;
		if (holds)
			frames.push_back (frame);
		else
			skipDepth = 1;  // the variant's own end tag ends the skip
		return;
	}

	if (!place (element, nextState, nextCurrent, discard))
	{
		delete element;
		fail (parser, kUnexpectedTag);
		return;
	}
	if (discard)
	{
		delete element;
		skipDepth = 1;
		return;
	}
	frames.push_back (frame);
	state = nextState;
	current = nextCurrent;
}

// Finds the element's parent from the state and its code. False means misplaced, and discard means
// ignore it with its content; in both cases the element is still the caller's to delete. Otherwise
// it is in the tree or, for a section tag, already deleted, so the caller must not touch it again.
bool UIDescriptionXmlHandler::place (UIDescriptionElement* element, int32& nextState,
                                     UIDescriptionElement*& nextCurrent, bool& discard)
{
	int32 code = element->getCode ();
	auto keep = [&] (UIDescriptionElement* section) {
		UIDescription::addToSection (section, element);
		nextCurrent = element;
	};
	auto append = [&] (UIDescriptionElement* parent) {
		parent->addChild (element);
		nextCurrent = element;
	};
	auto section = [&] (UIDescriptionElement* cached, int32 contentState) {
		(void)cached;
		// The tag only switches the state: what follows is attached to the description's own
		// section object, and current stays null until an element is placed there.
		delete element;
		nextState = contentState;
		nextCurrent = nullptr;
	};

	switch (state)
	{
		case kDocument:
			switch (code)
			{
				// The state stays kDocument, so content of these two is judged like content at the
				// top level.
				case kSkin:
				case kTemplates: section (nullptr, kDocument); return true;
				case kHeaderCode: section (description->getHeaderSection (), kHeader); return true;
				case kResourcesCode: section (description->getResourcesSection (), kResources); return true;
				case kSchemeCode: section (description->getSchemeSection (), kScheme); return true;
				case kScriptsCode: section (description->getScriptsSection (), kScripts); return true;
				case kDefinitionsCode: section (description->getDefinitionsSection (), kDefinitions); return true;
				// Outside a resources section these still go into it. The state changes so that
				// their items are accepted, and the end tag brings kDocument back.
				case kCustomSettings:
				case kWindowComposer:
				case kTagList:
					keep (description->getResourcesSection ());
					nextState = kResources;
					return true;
				case kTemplateElement:
					keep (description->getTemplatesSection ());
					nextState = kTemplate;
					return true;
			}
			return false;

		case kHeader:
			if (code == kInfo || code == kInclude || code == kBitmap || code == kTranslations)
			{
				append (description->getHeaderSection ());
				return true;
			}
			return false;

		case kResources:
			switch (code)
			{
				case kBitmap:
				case kFilmstrip:
				case kDBitmap:
				case kSection:
					if (current)
						append (current);
					else
						keep (description->getResourcesSection ());
					return true;
				// Added to the section itself even when written inside another element, unlike the
				// bitmaps above.
				case kBitmapCollection:
				case kPropertyCollection:
				case kCursor:
				case kAnimation:
				case kBitmapFont:
				case kPreset:
				case kCustomSettings:
				case kTagList:
					keep (description->getResourcesSection ());
					return true;
				// Parts of another element: without a fitting parent they are ignored and the
				// parse goes on. These two accept any parent, the items below only their own
				// kinds.
				case kProperty:
				case kTagItem:
					if (current)
						append (current);
					else
						discard = true;
					return true;
				case kCustomItem:
					if (current && current->getCode () == kCustomSettings)
						append (current);
					else
						discard = true;
					return true;
				case kWindowComposerItem:
					if (current
					    && (current->getCode () == kWindowComposer || current->getCode () == kWindowComposerItem))
						append (current);
					else
						discard = true;
					return true;
			}
			return false;

		case kScheme:
			if (code == kCursor || code == kColor || code == kSize || code == kFont)
			{
				append (description->getSchemeSection ());
				return true;
			}
			return false;

		case kTemplate:
			// Codes from 35 up count as template content: a kVariant (38) stays in the tree here,
			// while a kCursor (14) stops the parse.
			if (code >= kFirstLayoutCode && current)
			{
				append (current);
				return true;
			}
			return false;

		case kScripts:
			if (code == kScript)
			{
				append (description->getScriptsSection ());
				return true;
			}
			return false;

		case kDefinitions:
			if (code == kDefine)
			{
				append (description->getDefinitionsSection ());
				return true;
			}
			return false;
	}
	return false;
}

void UIDescriptionXmlHandler::endElement (IXmlParser2* parser, const char8* name)
{
	(void)parser;
	(void)name;
	flushText ();
	if (errorCode != 0)
		return;
	if (skipDepth > 0)
	{
		skipDepth--;
		return;
	}
	// The header's translation files are loaded at every end tag inside it,
	// its own included.
	if (state == kHeader)
		description->loadTranslations ();
	if (frames.empty ())
		return;
	Frame frame = frames.back ();
	frames.pop_back ();
	state = frame.state;
	current = frame.current;
}

void UIDescriptionXmlHandler::characterData (IXmlParser2* parser, const char8* text, int32 length)
{
	(void)parser;
	// Only script elements keep text; the white space between other tags ends here.
	if (skipDepth > 0 || errorCode != 0 || length == 0 || !current || current->getCode () != kScript)
		return;
	// Expat splits one run of text at every entity and line end; the run is
	// normalised whole when the next tag arrives.
	pendingText.append (text, static_cast<size_t> (length));
}

void UIDescriptionXmlHandler::flushText ()
{
	if (pendingText.empty ())
		return;
	if (current && current->getCode () == kScript)
	{
		// Room for the raw text and a closing zero, so normalising must not make the text longer.
		textBuffer.resize (pendingText.size () + 1);
		XmlTextBuffer out;
		// Expat has decoded the entities already; decoding twice would turn
		// a written "&amp;lt;" into "<".
		out.flags = textFlags & ~static_cast<uint32> (XmlTextBuffer::kDecodeEntities);
		out.bytes = textBuffer.data ();
		int32 count = normalizeXmlText (out, pendingText.data (), static_cast<int32> (pendingText.size ()));
		textBuffer[static_cast<size_t> (count)] = 0;
		// A kept comment or an ignored tag inside a script splits its text into several runs, so
		// each is added to what is already there.
		String whole (current->getText ());
		whole.append (textBuffer.data ());
		current->setText (whole.text8 ());
	}
	pendingText.clear ();
}

void UIDescriptionXmlHandler::comment (IXmlParser2* parser, const char8* text)
{
	(void)parser;
	if (!keepComments || skipDepth > 0 || errorCode != 0)
		return;
	flushText ();
	// Inside an element the comment becomes its child. Elsewhere it goes to the resources or
	// scheme section, and in the other states, the header's included, to the root.
	UIDescriptionElement* owner = current;
	if (!owner)
	{
		if (state == kResources)
			owner = description->getResourcesSection ();
		else if (state == kScheme)
			owner = description->getSchemeSection ();
		else
			owner = description->getRoot ();
	}
	// Expat hands each comment over whole.
	UIDescriptionElement* element = UIDescriptionElement::createElement (kComment);
	element->setName (text);
	owner->addChild (element);
}

void UIDescriptionXmlHandler::writeElement (FXmlWriter& writer, UIDescriptionElement* element)
{
	if (element->getCode () == kComment)
	{
		writer.writeComment (element->getName ().text8 ());
		return;
	}
	const char8* text = element->getText ();
	// Only null text counts as none: an empty string without children still gets separate start
	// and end tags. For an empty element the writer is told so at the start tag, and no end tag
	// follows.
	bool isEmpty = element->countChildren () == 0 && !text;
	CmArray* list = UIDescriptionElement::newAttributeList ();
	element->writeAttributes (list);
	writer.startElement (element->getTagName (), list, isEmpty);
	list->release ();
	if (isEmpty)
		return;
	// Text is kept as one string, so it is written before the children, wherever they stood among
	// it when read.
	if (text && *text)
		writer.characters (text, static_cast<int32> (std::strlen (text)));
	UIDescriptionElement::ElementList& childList = element->getChildren ();
	for (int32 childIndex = 0; childIndex < childList.getCount (); childIndex++)
	{
		UIDescriptionElement* child = childList.at (childIndex);
		writeElement (writer, child);
	}
	writer.endElement (element->getTagName ());
}
