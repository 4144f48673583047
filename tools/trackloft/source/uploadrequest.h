#pragma once
// UploadRequest: one track to upload, with its metadata, artwork, sharing
// flags and the host application that asked for it. A value record filled by
// the request file reader; it checks nothing itself.

#include "uploadrecord.h"

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmobject.h"
#include "collect/cmtime.h"
#include "net/furl.h"
#include "storage/fnpath.h"

class ZlmrApplication;

// Reference counted (one reference when made). Filled on the GUI thread before
// it is queued; once queued nobody writes it any more, so the upload thread
// reads it without a lock. The two lists share their CmStrings: adding
// retains, removing releases, and a copy holds the very same strings.
class UploadRequest: public CmObject
{
public:
	DECLARE_FCLASS (UploadRequest, CmObject)

	// Every field at its default.
	UploadRequest ();
	// Member by member; the lists retain the other's strings, host is copied
	// as a plain pointer.
	UploadRequest (const UploadRequest& other);
	~UploadRequest () override;

	UploadRequest& operator= (const UploadRequest&) = delete;

	// A copy made with the copy constructor; the caller owns its one reference.
	CmObject* clone () override;

	// The full path text of audioFile; empty when there is no audio file.
	void getFilePath (FString& out) const;

	FNPath audioFile;
	ZlmrApplication* host;      // not retained: the host table outlives every request
	CmArray publishers;         // CmStrings
	FString title;
	FString description;
	FNPath artworkFile;
	double tempo;               // not above 0: no tempo named
	FString rootKey;
	FString musicalSignature;   // kept, never sent
	FString genre;
	FString trackType;
	CmArray keywords;           // CmStrings, in request order
	FString isrc;
	FString labelName;
	FString labelCode;
	CmDate releaseDate;         // day number 0: no release date
	FString license;
	FUrl purchaseUrl;
	FUrl videoUrl;
	FString sharing;
	bool commentable;
	bool streamable;
	bool downloadable;

	// ---- Place in its request ----
	// The digest of the request file the track was read from (empty when
	// unknown: the track is then never noted as sent) and the track's place
	// among its "Track" elements, from 0 (-1: none).
	String requestDigest;
	int32 trackIndex;
	// The full path of that request file, for the messages that name it.
	String requestFilePath;
	// The service's reply named the track it made. The one field written
	// after the request is queued: by the upload thread, under the
	// application's queueLock, where it is read too.
	bool sent;
	// The audio file when the request was read, and as the upload thread
	// opened it to send its bytes (written by that thread under queueLock).
	AudioStamp audioAsRead;
	AudioStamp audioAsSent;
	// ---- End of place in its request ----

	// ---- Artwork path ----
	// The full path text of artworkFile; empty when there is no artwork.
	void getArtworkPath (FString& out) const;
	// ---- End of artwork path ----
};
