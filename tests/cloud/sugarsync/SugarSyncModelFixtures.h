#pragma once

#include <string>

// Answers of the service as its public reference shows them, one per model.
namespace SugarSyncAnswers {

inline const std::string user = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<user>
  <username>jdoe@example.com</username>
  <nickname> jdoe </nickname>
  <quota>
    <limit>2000000000</limit>
    <usage>38574093</usage>
  </quota>
  <workspaces>https://api.sugarsync.com/user/566494/workspaces/contents</workspaces>
  <syncfolders>https://api.sugarsync.com/user/566494/folders/contents</syncfolders>
  <deleted>https://api.sugarsync.com/folder/:sc:566494:9</deleted>
  <magicBriefcase>https://api.sugarsync.com/folder/:sc:566494:2</magicBriefcase>
  <webArchive>https://api.sugarsync.com/folder/:sc:566494:1</webArchive>
  <mobilePhotos>https://api.sugarsync.com/folder/:sc:566494:3</mobilePhotos>
  <albums>https://api.sugarsync.com/user/566494/albums/contents</albums>
  <recentActivities>https://api.sugarsync.com/user/566494/recentActivities/contents</recentActivities>
  <receivedShares>https://api.sugarsync.com/user/566494/receivedShares/contents</receivedShares>
  <publicLinks>https://api.sugarsync.com/user/566494/publicLinks/contents</publicLinks>
  <maximumPublicLinkSize>25</maximumPublicLinkSize>
</user>)";

inline const std::string workspace = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workspace>
  <displayName>My-pc</displayName>
  <dsid>/sc/566494/6552993_17004</dsid>
  <timeCreated>2011-11-23T16:31:32.000-08:00</timeCreated>
  <collections>https://api.sugarsync.com/workspace/:sc:566494:6552993_17004/contents?type=folder</collections>
  <files>https://api.sugarsync.com/workspace/:sc:566494:6552993_17004/contents?type=file</files>
  <contents>https://api.sugarsync.com/workspace/:sc:566494:6552993_17004/contents</contents>
  <iconId>6</iconId>
</workspace>)";

inline const std::string folder = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<folder>
  <displayName>100A</displayName>
  <dsid>/sc/566494/6552993_17248</dsid>
  <timeCreated>2011-11-23T16:36:48.000-08:00</timeCreated>
  <parent>https://api.sugarsync.com/folder/:sc:566494:5</parent>
  <collections>https://api.sugarsync.com/folder/:sc:566494:6552993_17248/contents?type=folder</collections>
  <files>https://api.sugarsync.com/folder/:sc:566494:6552993_17248/contents?type=file</files>
  <contents>https://api.sugarsync.com/folder/:sc:566494:6552993_17248/contents</contents>
  <sharing enabled="true"/>
</folder>)";

inline const std::string file = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<file>
  <displayName>PineCreek5_120411.jpg</displayName>
  <dsid>/sc/566494/6552993_66025</dsid>
  <timeCreated>2011-12-05T08:05:21.000-08:00</timeCreated>
  <parent>https://api.sugarsync.com/folder/:sc:566494:5</parent>
  <size>1502167</size>
  <lastModified>2011-12-04T09:26:42.000-08:00</lastModified>
  <mediaType>image/jpeg</mediaType>
  <presentOnServer>true</presentOnServer>
  <fileData>https://api.sugarsync.com/file/:sc:566494:6552993_66025/data</fileData>
  <versions>https://api.sugarsync.com/file/:sc:566494:6552993_66025/version</versions>
  <publicLink enabled="true">https://www.sugarsync.com/pf/D6552993_66025</publicLink>
  <image>
    <height>1200</height>
    <width>1600</width>
    <rotation>90</rotation>
  </image>
</file>)";

inline const std::string recording = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<file>
  <displayName>17_11_2010_13_03_38.mp3</displayName>
  <dsid>/sc/566494/6552993_70000</dsid>
  <timeCreated>2010-11-17T13:03:38.000-08:00</timeCreated>
  <parent>https://api.sugarsync.com/folder/:sc:566494:2</parent>
  <size>48000</size>
  <lastModified>2010-11-17T13:04:00.000-08:00</lastModified>
  <mediaType>audio/mpeg</mediaType>
  <presentOnServer>true</presentOnServer>
  <fileData>https://api.sugarsync.com/file/:sc:566494:6552993_70000/data</fileData>
  <versions>https://api.sugarsync.com/file/:sc:566494:6552993_70000/version</versions>
  <publicLink enabled="false"/>
</file>)";

inline const std::string fileVersion = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<fileVersion>
  <size>1502167</size>
  <lastModified>2011-12-04T09:26:42.000-08:00</lastModified>
  <mediaType>image/jpeg</mediaType>
  <presentOnServer>true</presentOnServer>
  <fileData>https://api.sugarsync.com/file/:sc:566494:6552993_66025/version/6552993_3436/data</fileData>
</fileVersion>)";

inline const std::string album = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<album>
  <displayName>Vacation</displayName>
  <dsid>/sc/566494/6552993_3000</dsid>
  <files>https://api.sugarsync.com/album/:sc:566494:6552993_3000/contents?type=file</files>
  <contents>https://api.sugarsync.com/album/:sc:566494:6552993_3000/contents</contents>
</album>)";

inline const std::string folderContents = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<collectionContents start="0" hasMore="false" end="4">
  <collection type="folder">
    <displayName>Sample Documents</displayName>
    <ref>https://api.sugarsync.com/folder/:sc:566494:5556</ref>
    <contents>https://api.sugarsync.com/folder/:sc:566494:5556/contents</contents>
  </collection>
  <collection type="workspace">
    <displayName>My-pc</displayName>
    <ref>https://api.sugarsync.com/workspace/:sc:566494:17004</ref>
    <iconId>7</iconId>
    <contents>https://api.sugarsync.com/workspace/:sc:566494:17004/contents</contents>
  </collection>
  <file>
    <displayName>notes.mp3</displayName>
    <ref>https://api.sugarsync.com/file/:sc:566494:6552993_66025</ref>
    <size>1024</size>
    <lastModified>2011-12-04T09:26:42.000-08:00</lastModified>
    <mediaType>audio/mpeg</mediaType>
    <presentOnServer>true</presentOnServer>
    <fileData>https://api.sugarsync.com/file/:sc:566494:6552993_66025/data</fileData>
  </file>
</collectionContents>)";

inline const std::string receivedShare = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<receivedShare>
  <displayName>Team</displayName>
  <timeReceived>2011-12-01T10:00:00.000-08:00</timeReceived>
  <sharedFolder>https://api.sugarsync.com/folder/:sc:777:1</sharedFolder>
  <permissions>
    <readAllowed enabled="true"/>
    <writeAllowed enabled="false"/>
  </permissions>
  <owner>https://api.sugarsync.com/contact/777</owner>
</receivedShare>)";

inline const std::string contact = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<contact>
  <primaryEmailAddress>ann@example.com</primaryEmailAddress>
  <firstName>Ann</firstName>
  <lastName>Lee</lastName>
</contact>)";

} // namespace SugarSyncAnswers
