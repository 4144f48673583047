#include "uploadrequest.h"

namespace {

// The lists share their strings, so that a clone of the defaults request holds
// the same publisher names rather than copies of them.
constexpr int16 kSharedStrings = 2;

} // namespace

UploadRequest::UploadRequest ()
: audioFile (FPath::kFile)
, host (nullptr)
, publishers (0, 10)
, artworkFile (FPath::kFile)
, tempo (-1.0)
, keywords (0, 10)
, license ("all-rights-reserved")
, sharing ("private")
, commentable (true)
, streamable (true)
, downloadable (false)
, trackIndex (-1)
, sent (false)
{
	publishers.ownership = kSharedStrings;
	keywords.ownership = kSharedStrings;
}

UploadRequest::UploadRequest (const UploadRequest& other)
: CmObject ()
, audioFile (other.audioFile)
, host (other.host)
, publishers (0, 10)
, title (other.title)
, description (other.description)
, artworkFile (other.artworkFile)
, tempo (other.tempo)
, rootKey (other.rootKey)
, musicalSignature (other.musicalSignature)
, genre (other.genre)
, trackType (other.trackType)
, keywords (0, 10)
, isrc (other.isrc)
, labelName (other.labelName)
, labelCode (other.labelCode)
, releaseDate (other.releaseDate)
, license (other.license)
, purchaseUrl (other.purchaseUrl)
, videoUrl (other.videoUrl)
, sharing (other.sharing)
, commentable (other.commentable)
, streamable (other.streamable)
, downloadable (other.downloadable)
, requestDigest (other.requestDigest)
, trackIndex (other.trackIndex)
, requestFilePath (other.requestFilePath)
, sent (false)
, audioAsRead (other.audioAsRead)
{
	publishers.copyFrom (other.publishers);
	keywords.copyFrom (other.keywords);
}

UploadRequest::~UploadRequest ()
{
}

CmObject* UploadRequest::clone ()
{
	return new UploadRequest (*this);
}

void UploadRequest::getFilePath (FString& out) const
{
	// An empty path has neither folder nor name, so its full text is empty.
	audioFile.getFullPath (out);
}
