/*
 * Nests scheme scopes and checks that each one, on leaving its block, puts back the override it
 * found on entry.
 */
#include "gui/app/uschemescope.h"

#include <gtest/gtest.h>

TEST (USchemeScope, NestedScopesPutBackTheOverrideTheyFound)
{
	UScheme* main = new UScheme;
	UScheme* outer = new UScheme;
	UScheme* inner = new UScheme;
	UScheme::setMainScheme (main);
	EXPECT_EQ (UScheme::currentOrDefault (), main);
	{
		USchemeScope first (outer);
		EXPECT_EQ (UScheme::currentOrDefault (), outer);
		{
			USchemeScope second (inner);
			EXPECT_EQ (UScheme::currentOrDefault (), inner);
			{
				// A null scope hides inner for the length of its block, so the lookup falls
				// through to the main scheme.
				USchemeScope none (nullptr);
				EXPECT_EQ (UScheme::currentOrDefault (), main);
			}
			EXPECT_EQ (UScheme::currentOrDefault (), inner);
		}
		EXPECT_EQ (UScheme::currentOrDefault (), outer);
	}
	EXPECT_EQ (UScheme::getCurrentOverride (), nullptr);
	EXPECT_EQ (UScheme::currentOrDefault (), main);
	UScheme::setMainScheme (nullptr);
	main->release ();
	outer->release ();
	inner->release ();
}
