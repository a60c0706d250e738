#include "platform/vbscript/ast.h"

#include <unordered_map>

namespace vbs {

int memberId(const std::u16string& lname) {
    static const std::unordered_map<std::u16string, int> ids = {
        {u"add", mAdd},
        {u"attributes", mAttributes},
        {u"buildpath", mBuildPath},
        {u"clear", mClear},
        {u"comparemode", mCompareMode},
        {u"count", mCount},
        {u"datecreated", mDateCreated},
        {u"datelastaccessed", mDateLastAccessed},
        {u"datelastmodified", mDateLastModified},
        {u"description", mDescription},
        {u"execute", mExecute},
        {u"exists", mExists},
        {u"fileexists", mFileExists},
        {u"firstindex", mFirstIndex},
        {u"folderexists", mFolderExists},
        {u"getabsolutepathname", mGetAbsolutePathName},
        {u"getbasename", mGetBaseName},
        {u"getextensionname", mGetExtensionName},
        {u"getfile", mGetFile},
        {u"getfilename", mGetFileName},
        {u"getparentfoldername", mGetParentFolderName},
        {u"global", mGlobal},
        {u"helpcontext", mHelpContext},
        {u"helpfile", mHelpFile},
        {u"ignorecase", mIgnoreCase},
        {u"item", mItem},
        {u"items", mItems},
        {u"key", mKey},
        {u"keys", mKeys},
        {u"length", mLength},
        {u"multiline", mMultiline},
        {u"name", mName},
        {u"number", mNumber},
        {u"parentfolder", mParentFolder},
        {u"path", mPath},
        {u"pattern", mPattern},
        {u"raise", mRaise},
        {u"remove", mRemove},
        {u"removeall", mRemoveAll},
        {u"replace", mReplace},
        {u"size", mSize},
        {u"source", mSource},
        {u"submatches", mSubMatches},
        {u"test", mTest},
        {u"type", mType},
        {u"value", mValue},
    };
    const auto it = ids.find(lname);
    return it == ids.end() ? -1 : it->second;
}

} // namespace vbs
