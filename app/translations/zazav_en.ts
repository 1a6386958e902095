<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>zazav::TBannerStrip</name>
    <message>
        <source>배너가 요청한 주소는 열 수 없는 주소입니다 (http 또는 https 주소만 열립니다):
%1</source>
        <translation>The banner asked to open an address that cannot be opened (only http and https addresses open):
%1</translation>
    </message>
    <message>
        <source>웹 브라우저를 열지 못했습니다:
%1</source>
        <translation>Could not open the web browser:
%1</translation>
    </message>
</context>
<context>
    <name>zazav::TCheckedSpinBox</name>
    <message>
        <source>%1부터 %2까지</source>
        <translation>from %1 to %2</translation>
    </message>
</context>
<context>
    <name>zazav::TComposerWindow</name>
    <message>
        <source>완료</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>저 장</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>더 큰 파일</source>
        <translation>a larger file</translation>
    </message>
    <message>
        <source>%1 이하로 만들 수 없음: %2색으로도 %3</source>
        <translation>cannot fit in %1: %3 even with %2 colours</translation>
    </message>
    <message>
        <source>완료 (크기 초과)</source>
        <translation>Done (too large)</translation>
    </message>
    <message>
        <source>배너를 %1 이하로 만들 수 없습니다. 가장 적은 %2색으로도 %3입니다.</source>
        <translation>The banner cannot be made within %1. Even the fewest colours, %2, give %3.</translation>
    </message>
    <message>
        <source>완료 (%1)</source>
        <translation>Done (%1)</translation>
    </message>
    <message>
        <source>만드는 중 %1/%2</source>
        <translation>Composing %1/%2</translation>
    </message>
    <message>
        <source>크기 맞추는 중 (시도 %1) %2/%3</source>
        <translation>Fitting the size (attempt %1) %2/%3</translation>
    </message>
    <message>
        <source>%1 이하: %2, %3</source>
        <translation>within %1: %2, %3</translation>
    </message>
    <message>
        <source>디더 없음</source>
        <translation>no dither</translation>
    </message>
    <message>
        <source>디더 %1%</source>
        <translation>dither %1%</translation>
    </message>
    <message>
        <source>손실 압축 %1</source>
        <translation>lossy %1</translation>
    </message>
    <message>
        <source>팔레트 다듬음</source>
        <translation>palette refined</translation>
    </message>
    <message>
        <source>GIF 그림 (*.gif)</source>
        <translation>GIF image (*.gif)</translation>
    </message>
    <message>
        <source>프레임당 %1</source>
        <translation>%1 per frame</translation>
    </message>
    <message>
        <source>배너를 저장하지 않았습니다. 저장할까요?</source>
        <translation>The banner has not been saved. Save it?</translation>
    </message>
    <message>
        <source>다른 크기 만드는 중 %1/%2</source>
        <translation>Composing the other sizes %1/%2</translation>
    </message>
    <message>
        <source>%1: 검사할 수 없습니다 (%2)</source>
        <translation>%1: cannot be checked (%2)</translation>
    </message>
    <message>
        <source>%1x%2: %3 이하로 만들 수 없어 저장하지 않습니다 (가장 작게 %4)</source>
        <translation>%1x%2: cannot be made within %3, not saved (smallest %4)</translation>
    </message>
    <message>
        <source>알 수 없음</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>저장할 배너의 검사 결과입니다.</source>
        <translation>The check of the banners about to be saved.</translation>
    </message>
    <message>
        <source>%1 규칙으로 검사한 결과입니다.</source>
        <translation>Checked against the rules of %1.</translation>
    </message>
    <message>
        <source>저장할까요?</source>
        <translation>Save them?</translation>
    </message>
    <message>
        <source>지키지 못한 규칙이 있습니다. 그래도 저장할까요?</source>
        <translation>Some rules are not met. Save anyway?</translation>
    </message>
    <message>
        <source>크기마다 파일 하나를 저장합니다: 이름-가로x세로.gif</source>
        <translation>One file is saved for each size: NAME-WxH.gif</translation>
    </message>
    <message>
        <source>CIELAB 팔레트</source>
        <translation>CIELAB palette</translation>
    </message>
    <message>
        <source>닮음 %1 (가장 낮은 프레임 %2)</source>
        <translation>likeness %1 (worst frame %2)</translation>
    </message>
</context>
<context>
    <name>zazav::TMainWindow</name>
    <message>
        <source>이미지 추가</source>
        <translation>Add pictures</translation>
    </message>
    <message>
        <source>완 료</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>움직이는 배너에 사용될 이미지를 추가하세요. (더블클릭시 취소됩니다)</source>
        <translation>Add the banner&apos;s pictures (double-click one to remove it)</translation>
    </message>
    <message>
        <source> 배너크기 </source>
        <translation> Banner size </translation>
    </message>
    <message>
        <source>직접입력</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>가로 :</source>
        <translation>W:</translation>
    </message>
    <message>
        <source>세로 : </source>
        <translation>H:</translation>
    </message>
    <message>
        <source> 전환속도 </source>
        <translation> Frame delay </translation>
    </message>
    <message>
        <source>/10초</source>
        <translation>/10 s</translation>
    </message>
    <message>
        <source>배너 설정…</source>
        <translation>Banner settings…</translation>
    </message>
    <message>
        <source>지연 시간</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>이 이미지의 지연 시간 (1/10초, 0이면 전환속도를 따릅니다):</source>
        <translation>This picture&apos;s delay (tenths of a second; 0 takes the frame delay):</translation>
    </message>
    <message>
        <source>왼쪽으로 이동</source>
        <translation>Move left</translation>
    </message>
    <message>
        <source>오른쪽으로 이동</source>
        <translation>Move right</translation>
    </message>
    <message>
        <source>지연 시간…</source>
        <translation>Delay…</translation>
    </message>
    <message>
        <source>삭제</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>지원하지 않는 형식입니다</source>
        <translation>not a supported kind of picture</translation>
    </message>
    <message>
        <source>%1 - 불러오는 중 %2/%3</source>
        <translation>%1 - loading %2/%3</translation>
    </message>
    <message>
        <source>이미지는 최대 </source>
        <translation>At most </translation>
    </message>
    <message>
        <source>개까지 등록가능합니다</source>
        <translation> pictures can be added</translation>
    </message>
    <message>
        <source>이미지가 없습니다</source>
        <translation>There are no pictures</translation>
    </message>
    <message>
        <source>%1/10초</source>
        <translation>%1/10 s</translation>
    </message>
    <message>
        <source>배너 설정…</source>
        <comment>button</comment>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>가로</source>
        <translation>The width</translation>
    </message>
    <message>
        <source>세로</source>
        <translation>The height</translation>
    </message>
    <message>
        <source>전환속도</source>
        <translation>The frame delay</translation>
    </message>
    <message>
        <source>%1는 %2 입력할 수 있습니다.</source>
        <translation>%1 can be %2.</translation>
    </message>
    <message>
        <source>저장하지 않은 배너가 있습니다. 저장하지 않고 끝낼까요?</source>
        <translation>The banner has not been saved. Quit without saving it?</translation>
    </message>
    <message>
        <source>만든 배너: %1</source>
        <translation>Banner made: %1</translation>
    </message>
</context>
<context>
    <name>zazav::TSettingsWindow</name>
    <message>
        <source>맞추기</source>
        <translation>Contain</translation>
    </message>
    <message>
        <source>채우기</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>늘이기</source>
        <translation>Stretch</translation>
    </message>
    <message>
        <source>배너 설정</source>
        <translation>Banner settings</translation>
    </message>
    <message>
        <source>늘이기: 비율을 무시하고 배너를 채웁니다
맞추기: 비율을 지키고 남는 곳은 배경색으로 채웁니다
채우기: 비율을 지키고 넘치는 곳은 잘라냅니다</source>
        <translation>Stretch: fills the banner, ignoring the aspect ratio
Contain: keeps the aspect ratio, the margins in the background colour
Cover: keeps the aspect ratio and fills the banner, cutting the overflow</translation>
    </message>
    <message>
        <source>무한 반복</source>
        <translation>Loop forever</translation>
    </message>
    <message>
        <source>회 반복</source>
        <translation> repetitions</translation>
    </message>
    <message>
        <source>제한</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>아직 만든 배너가 없습니다</source>
        <translation>No banner made yet</translation>
    </message>
    <message>
        <source>이미지 맞춤 :</source>
        <translation>Fit:</translation>
    </message>
    <message>
        <source>배경색 :</source>
        <translation>Background:</translation>
    </message>
    <message>
        <source>반복 횟수 :</source>
        <translation>Loop count:</translation>
    </message>
    <message>
        <source>파일 크기 :</source>
        <translation>File size:</translation>
    </message>
    <message>
        <source>지난 배너 :</source>
        <translation>Last banner:</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1회 반복</source>
        <translation>%1 repetitions</translation>
    </message>
    <message>
        <source>크기 제한 없음</source>
        <translation>no size limit</translation>
    </message>
    <message>
        <source>%1 이하</source>
        <translation>at most %1</translation>
    </message>
    <message>
        <source>없음</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Google Ads: 150 KB 이하, 모두 30초 이내, 초당 5프레임 미만
IAB: 크기마다 50–250 KB (300x250, 728x90, 160x600: 150 KB)
Amazon: 모두 15초 이내, 3회까지 재생
저장하기 전에 규칙을 검사해 보여 줍니다</source>
        <translation>Google Ads: at most 150 KB, 30 s in all, slower than 5 frames a second
IAB: 50–250 KB by size (300x250, 728x90, 160x600: 150 KB)
Amazon: 15 s in all, at most 3 plays
The rules are checked and shown before saving</translation>
    </message>
    <message>
        <source>예: 300x250 160x600</source>
        <translation>e.g. 300x250 160x600</translation>
    </message>
    <message>
        <source>광고 규칙 :</source>
        <translation>Ad rules:</translation>
    </message>
    <message>
        <source>추가 크기 :</source>
        <translation>More sizes:</translation>
    </message>
    <message>
        <source>+%1 크기</source>
        <translation>+%1 sizes</translation>
    </message>
    <message>
        <source>주 크기와 함께 저장할 크기 (가로x세로, 각 %1–%2 또는 320x50 같은 광고 크기, %3개까지)
크기마다 파일 하나: 이름-가로x세로.gif</source>
        <translation>Sizes saved beside the main one (WxH, each side %1–%2 or an ad size such as 320x50, at most %3)
One file a size: NAME-WxH.gif</translation>
    </message>
</context>
<context>
    <name>zazav</name>
    <message>
        <source>이미지를 읽을 수 없습니다.

%1
%2</source>
        <translation>Cannot read the picture.

%1
%2</translation>
    </message>
    <message>
        <source>메모리가 부족합니다.</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>알 수 없는 오류가 발생했습니다.</source>
        <translation>An unknown error occurred.</translation>
    </message>
    <message>
        <source>다음 파일은 추가하지 않았습니다:
</source>
        <translation>These files were not added:
</translation>
    </message>
    <message>
        <source>
외 %1개</source>
        <translation>
and %1 more</translation>
    </message>
    <message>
        <source>모든 그림 (*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif|비트맵 (*.bmp)|*.bmp|JPEG 그림 (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF 그림 (*.gif)|*.gif|PNG 그림 (*.png)|*.png|WebP 그림 (*.webp)|*.webp|HEIF 그림 (*.heic;*.heif;*.avif)|*.heic;*.heif;*.avif</source>
        <translation>All pictures (*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif|Bitmaps (*.bmp)|*.bmp|JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF pictures (*.gif)|*.gif|PNG pictures (*.png)|*.png|WebP pictures (*.webp)|*.webp|HEIF pictures (*.heic;*.heif;*.avif)|*.heic;*.heif;*.avif</translation>
    </message>
    <message>
        <source>상품 zazav v 1.0</source>
        <translation>Product zazav v 1.0</translation>
    </message>
    <message>
        <source>이미지는 최대 40개까지 등록가능합니다</source>
        <translation>At most 40 pictures can be added</translation>
    </message>
    <message>
        <source>폴더입니다</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>지원하지 않는 형식입니다</source>
        <translation>not a supported kind of picture</translation>
    </message>
    <message>
        <source>메모리가 부족합니다</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>읽을 수 없습니다 (%1)</source>
        <translation>cannot be read (%1)</translation>
    </message>
    <message>
        <source>파일이 없습니다</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>읽을 수 없습니다</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>배너 크기는 %1 x %1부터 %2 x %2까지 &quot;가로 x 세로&quot;로 입력하세요.</source>
        <translation>Enter the banner size as &quot;width x height&quot;, from %1 x %1 to %2 x %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 파일을 저장할 수 없습니다.</source>
        <translation>The file &quot;%1&quot; cannot be saved.</translation>
    </message>
    <message>
        <source>빈 파일입니다.</source>
        <translation>the file is empty.</translation>
    </message>
    <message>
        <source>JPEG 파일이 아닙니다.</source>
        <translation>this is not a JPEG file.</translation>
    </message>
    <message>
        <source>JPEG 파일이 중간에 끊겨 그림이 없습니다.</source>
        <translation>the JPEG file ends before any of its picture.</translation>
    </message>
    <message>
        <source>지원하지 않는 JPEG 색 공간입니다.</source>
        <translation>the JPEG colour space is not supported.</translation>
    </message>
    <message>
        <source>PNG 파일이 아닙니다.</source>
        <translation>this is not a PNG file.</translation>
    </message>
    <message>
        <source>그림의 크기가 0입니다.</source>
        <translation>the picture has no size.</translation>
    </message>
    <message>
        <source>그림이 너무 큽니다.</source>
        <translation>the picture is too large.</translation>
    </message>
    <message>
        <source>파일이 너무 큽니다.</source>
        <translation>the file is too large.</translation>
    </message>
    <message>
        <source>올바른 비트맵 파일이 아닙니다.</source>
        <translation>this is not a valid bitmap file.</translation>
    </message>
    <message>
        <source>파일에 그림이 없습니다.</source>
        <translation>the file holds no picture.</translation>
    </message>
    <message>
        <source>파일을 읽을 권한이 없습니다.</source>
        <translation>there is no permission to read the file.</translation>
    </message>
    <message>
        <source>읽을 수 없습니다: %1</source>
        <translation>cannot be read: %1</translation>
    </message>
    <message>
        <source>다음 파일은 일부만 읽었습니다:
</source>
        <translation>Only part of these files could be read:
</translation>
    </message>
    <message>
        <source>%1줄 중 위의 %2줄만 읽었습니다</source>
        <translation>only the first %2 of %1 rows could be read</translation>
    </message>
    <message>
        <source>파일이 중간에 끊겼습니다.</source>
        <translation>the file ends too early.</translation>
    </message>
    <message>
        <source>%1색</source>
        <translation>%1 colours</translation>
    </message>
    <message>
        <source>%1–%2색</source>
        <translation>%1 to %2 colours</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>저장 안 함</source>
        <translation>Don&apos;t Save</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1초</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>파일 크기</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>%1 이하</source>
        <translation>at most %1</translation>
    </message>
    <message>
        <source>크기</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>(표준 크기)</source>
        <translation>(a standard size)</translation>
    </message>
    <message>
        <source>(표준 크기 아님)</source>
        <translation>(not a standard size)</translation>
    </message>
    <message>
        <source>목록의 크기</source>
        <translation>a listed size</translation>
    </message>
    <message>
        <source>프레임 수</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>%1장</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>한 번 재생</source>
        <translation>One play</translation>
    </message>
    <message>
        <source>재생 횟수</source>
        <translation>Plays</translation>
    </message>
    <message>
        <source>%1회</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>무한</source>
        <translation>forever</translation>
    </message>
    <message>
        <source>%1회 이하</source>
        <translation>at most %1</translation>
    </message>
    <message>
        <source>전체 재생 시간</source>
        <translation>Whole animation</translation>
    </message>
    <message>
        <source>가장 빠른 프레임</source>
        <translation>Fastest frame rate</translation>
    </message>
    <message>
        <source>초당 %1프레임</source>
        <translation>%1 frames a second</translation>
    </message>
    <message>
        <source>그림 하나</source>
        <translation>a single picture</translation>
    </message>
    <message>
        <source>초당 %1프레임 미만</source>
        <translation>slower than %1 frames a second</translation>
    </message>
    <message>
        <source>깜박임</source>
        <translation>Flashes</translation>
    </message>
    <message>
        <source>초당 %1회</source>
        <translation>%1 a second</translation>
    </message>
    <message>
        <source>초당 %1회 이하</source>
        <translation>at most %1 a second</translation>
    </message>
    <message>
        <source>통과</source>
        <translation>passes</translation>
    </message>
    <message>
        <source>규칙 위반</source>
        <translation>breaks rules</translation>
    </message>
</context>
</TS>
