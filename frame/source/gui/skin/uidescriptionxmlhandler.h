#pragma once
// UIDescriptionXmlHandler: reads a view description text into a new
// UIDescription, placing each element by the nesting state it stands in,
// and writes element subtrees back as XML.
//
// The expat-based parser does not re-enter; each open element's saved state
// and current element live on a stack that its end tag pops.

#include "base/xmlhandler.h"

#include <string>
#include <vector>

class FFileSystem;
class FStream;
class FXmlParser2;
class FXmlWriter;
class UIDescription;
class UIDescriptionElement;
class UIWizard;

class UIDescriptionXmlHandler: public XmlHandler
{
public:
	enum State : int32
	{
		kDocument = 0,
		kHeader = 1,
		kResources = 2,
		kScheme = 4,
		kTemplate = 8,
		kScripts = 16,
		kDefinitions = 32
	};

	static constexpr int32 kUnexpectedTag = 5;
	// Open elements deeper than this fail the read as misplaced.
	static constexpr int32 kMaxDepth = 256;

	// Reads from the stream (a reference is kept until destruction); the
	// description loads its files through the file system when one is given.
	explicit UIDescriptionXmlHandler (FStream* stream, FFileSystem* fileSystem = nullptr);
	// Reads the caller's bytes in place; they must outlive the reading.
	UIDescriptionXmlHandler (const char8* text, int32 length);
	~UIDescriptionXmlHandler () override;

	uint32 release () override { return 1; }
	uint32 addRef () override { return 1; }

	void setKeepComments (bool state) { keepComments = state; }

	// Reads the whole text; the wizard, when given, decides document-level
	// variants. False for malformed text or a misplaced element.
	bool parse (UIWizard* context = nullptr);
	// 5 for a misplaced element, else the XML parser's error code; 0 for none.
	int32 getErrorCode () const { return errorCode; }
	// The XML reader's message for the error; empty when there was none.
	const char8* getErrorMessage () const;
	// The parser's line where the last parse stopped, counted from 1.
	int32 getLineNumber () const { return lineNumber; }

	// The description, once; templates resolved first when asked.
	UIDescription* takeDescription (bool resolveTemplates);

	static void writeElement (FXmlWriter& writer, UIDescriptionElement* element);

	// IXmlHandler
	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override;
	void endElement (IXmlParser2* parser, const char8* name) override;
	void characterData (IXmlParser2* parser, const char8* text, int32 length) override;
	void comment (IXmlParser2* parser, const char8* text) override;

protected:
	// What an open element's end tag restores.
	struct Frame
	{
		int32 state;
		UIDescriptionElement* current;
	};

	bool place (UIDescriptionElement* element, int32& nextState, UIDescriptionElement*& nextCurrent,
	            bool& discard);
	void fail (IXmlParser2* parser, int32 code);
	void flushText ();

	UIDescription* description;
	FStream* stream;
	UIWizard* context = nullptr;
	int32 state = kDocument;
	UIDescriptionElement* current = nullptr;
	int32 skipDepth = 0;  // open elements being thrown away
	bool keepComments;
	uint32 textFlags = 2;
	std::vector<char8> textBuffer;
	std::string pendingText;
	std::vector<Frame> frames;
	int32 errorCode = 0;
	int32 lineNumber = 0;
};
