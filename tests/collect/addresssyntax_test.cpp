/*
 * Checks the two functions that judge by its form whether a 16-bit text is a web address or an
 * email address. Each test runs one table of texts through its function and compares the answers
 * with the expected ones. The rows are independent of each other, and many differ from a neighbour
 * in just one trait, so a failure points to the rule that broke. Null and empty texts are valid
 * input and give false.
 */
#include "collect/addresssyntax.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddressCase
{
	const char16* text;
	bool expected;
	// Printed when the row fails; it may be empty where the text speaks for itself.
	const char* why;
};

} // namespace

TEST (AddressSyntax, WebAddressesNeedASchemeASlashAndATopPart)
{
	const AddressCase cases[] = {
	    {u"http://example", true, "no dot: the whole rest is the top part"},
	    {u"http://example.", false, "a dot at the very end leaves the top part empty"},
	    {u"http://www.example.org/page", true, "the top part is after the last dot"},
	    {u"mailto:someone", false, "no slash anywhere"},
	    {u"://example.org", false, "empty scheme"},
	    {u"a:b/c", false, "the rest would begin at index 5, past the end"},
	    {u"a:b/cd", true, "one more character: the two after the slash are not examined"},
	    {u"a:b/??x", true, "whatever the two characters after the slash are"},
	    {u"a/b:c", true, "a slash before the colon counts: scheme a/b, rest c"},
	    {u"file:///etc/passwd", true, "any scheme passes the shape check"},
	    {u"no address", false, "no colon"},
	    {u"", false, "empty"},
	    {nullptr, false, "null"},
	};
	for (const AddressCase& c : cases)
		EXPECT_EQ (isUrlAddress (c.text), c.expected) << c.why;
}

TEST (AddressSyntax, EmailAddressesNeedALocalPartADomainAndATopPart)
{
	const AddressCase cases[] = {
	    {u"me@host", true, "a domain without a dot"},
	    {u"me@mail.example.org", true, ""},
	    {u"@example.org", false, "empty local part"},
	    {u"me@", false, "empty domain"},
	    {u"me@example.", false, "the domain ends in a dot"},
	    {u"a@b@c.d", true, "the first '@' splits; the domain b@c.d still has a top part"},
	    {u"a@b@c.", false, "the domain b@c. ends in a dot"},
	    {u"no at sign", false, "no '@'"},
	    {u"", false, "empty"},
	    {nullptr, false, "null"},
	};
	for (const AddressCase& c : cases)
		EXPECT_EQ (isEmailAddress (c.text), c.expected) << c.why;
}
