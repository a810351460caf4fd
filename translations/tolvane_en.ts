<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="vi_VN">
<context>
    <name>Tolvane</name>
    <message>
        <source>Tổng quan</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Bộ nhớ</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>Agent AI</source>
        <translation>AI agents</translation>
    </message>
    <message>
        <source>Dev server</source>
        <translation>Dev servers</translation>
    </message>
    <message>
        <source>Tiến trình</source>
        <translation>Processes</translation>
    </message>
    <message>
        <source>Ổ đĩa</source>
        <translation>Disk</translation>
    </message>
    <message>
        <source>Chạy nền</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>Máy</source>
        <translation>Machine</translation>
    </message>
    <message>
        <source>Dọn RAM</source>
        <translation>Free RAM</translation>
    </message>
    <message>
        <source>Nhật ký</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Thông báo</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Cài đặt</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Giới thiệu</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Vòng tròn và swap</source>
        <translation>Ring and swap</translation>
    </message>
    <message>
        <source>Chỉ vòng tròn</source>
        <translation>Ring only</translation>
    </message>
    <message>
        <source>Vòng tròn và % RAM</source>
        <translation>Ring and % RAM</translation>
    </message>
    <message>
        <source>Ngọc lục bảo</source>
        <translation>Emerald</translation>
    </message>
    <message>
        <source>Xanh dương</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Tím</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Cam</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Hồng</source>
        <translation>Pink</translation>
    </message>
    <message>
        <source>Than chì</source>
        <translation>Graphite</translation>
    </message>
    <message>
        <source>Xem</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Xử lý</source>
        <translation>Act</translation>
    </message>
    <message>
        <source>Ứng dụng</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Đang thu thập số liệu</source>
        <translation>Gathering readings</translation>
    </message>
    <message>
        <source>Chờ số đo hệ thống và tiến trình trước khi đánh giá.</source>
        <translation>Waiting for system and process readings before judging.</translation>
    </message>
    <message>
        <source>Còn chỗ cho khoảng %1 phiên agent nữa.</source>
        <translation type="vanished">Room for about %1 more agent sessions.</translation>
    </message>
    <message>
        <source>RAM gần đầy, chưa nên mở thêm phiên.</source>
        <translation>RAM is nearly full; better not open more sessions yet.</translation>
    </message>
    <message>
        <source>%1 và %2 app khác</source>
        <translation type="vanished">%1 and %2 other apps</translation>
    </message>
    <message>
        <source>Ổ hệ thống sắp đầy</source>
        <translation>System disk almost full</translation>
    </message>
    <message>
        <source>Xem dung lượng ổ đĩa</source>
        <translation>View disk usage</translation>
    </message>
    <message>
        <source>%1 mục ít hoạt động đang giữ khoảng %2</source>
        <translation type="vanished">%1 little-used item(s) holding about %2</translation>
    </message>
    <message>
        <source>%1 ít hoạt động hơn %2 phút. Hãy kiểm tra việc đang làm trước khi đóng.</source>
        <translation>%1: little activity for over %2 minutes. Check the work in progress before closing.</translation>
    </message>
    <message>
        <source>Xem và đóng</source>
        <translation>Review and close</translation>
    </message>
    <message>
        <source>%1 phiên Claude Code đã mở hơn 1 ngày</source>
        <translation type="vanished">%1 Claude Code session(s) open for over a day</translation>
    </message>
    <message>
        <source>Chúng giữ khoảng %1. Mở lâu không có nghĩa là đã xong. Hãy kiểm tra và kết thúc phiên tại nơi bạn mở nó. Đang mở %2 phiên; ngưỡng vàng là %3.</source>
        <translation type="vanished">They hold about %1. Open for long does not mean finished. Check them and end each session where you opened it. %2 sessions open; the yellow threshold is %3.</translation>
    </message>
    <message>
        <source>Xem các phiên</source>
        <translation>View sessions</translation>
    </message>
    <message>
        <source>Xem nên đóng gì</source>
        <translation>See what to close</translation>
    </message>
    <message>
        <source>Có thể liên quan đến việc máy chậm. </source>
        <translation>This may be why the machine is slow. </translation>
    </message>
    <message>
        <source>Đang mở %1 phiên Claude Code, giữ khoảng %2</source>
        <translation type="vanished">%1 Claude Code sessions open, holding about %2</translation>
    </message>
    <message>
        <source>Máy đang ổn</source>
        <translation>Machine is doing fine</translation>
    </message>
    <message>
        <source>Các app cần %1, máy có %2.</source>
        <translation>Apps need %1; the machine has %2.</translation>
    </message>
    <message>
        <source>Áp lực bộ nhớ: %1.</source>
        <translation>Memory pressure: %1.</translation>
    </message>
    <message>
        <source>Swap đang dùng %1. Dung lượng swap cao chưa đủ để kết luận máy chậm.</source>
        <translation>Swap in use: %1. A lot of swap alone does not mean the machine is slow.</translation>
    </message>
    <message>
        <source>CPU đang tải %1 trên %2 nhân.</source>
        <translation type="vanished">CPU load is %1 on %2 cores.</translation>
    </message>
    <message>
        <source>Ổ chỉ còn %1.</source>
        <translation>Only %1 left on the disk.</translation>
    </message>
    <message>
        <source>RAM wired của hệ thống tăng %1 trong 30 phút, chưa xác định nguyên nhân. Nếu máy chậm và mức này tiếp tục tăng, hãy lưu việc và cân nhắc khởi động lại.</source>
        <translation>The system&apos;s wired RAM rose by %1 in 30 minutes, cause unknown. If the machine is slow and this keeps rising, save your work and consider restarting.</translation>
    </message>
    <message>
        <source>Các chỉ số đang theo dõi chưa vượt ngưỡng cảnh báo đã đặt.</source>
        <translation>The readings being watched are below the warning thresholds you set.</translation>
    </message>
    <message>
        <source>Đang chạy</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>Ít CPU %1</source>
        <translation>Little CPU for %1</translation>
    </message>
    <message>
        <source>Đang theo dõi</source>
        <translation>Watching</translation>
    </message>
    <message>
        <source>Có CPU %1 trước</source>
        <translation>Used CPU %1 ago</translation>
    </message>
    <message>
        <source>Theo dõi bị gián đoạn lâu khi swap rất nặng</source>
        <translation>Monitoring stopped for long under very heavy swapping</translation>
    </message>
    <message>
        <source>Theo dõi bị gián đoạn khi máy căng</source>
        <translation>Monitoring was interrupted while the machine was strained</translation>
    </message>
    <message>
        <source>Tolvane phản hồi chậm khi máy căng</source>
        <translation>Tolvane responded slowly while the machine was strained</translation>
    </message>
    <message>
        <source>Lần trước app kết thúc bất thường khi máy căng</source>
        <translation>Last time the app ended abnormally while the machine was strained</translation>
    </message>
    <message>
        <source>Máy ngủ</source>
        <translation>Machine slept</translation>
    </message>
    <message>
        <source>Lúc %1, app không lấy được số đo trong %2 khi máy đang căng.</source>
        <translation>At %1, the app got no readings for %2 while the machine was strained.</translation>
    </message>
    <message>
        <source>Lúc %1, Tolvane trả lời chậm %2 khi máy đang chịu tải; chưa xác định nguyên nhân.</source>
        <translation>At %1, Tolvane was slow to respond for %2 under load; cause unknown.</translation>
    </message>
    <message>
        <source>Lần chạy trước của app kết thúc lúc %1 khi máy đang căng; sau đó máy đã khởi động lại.</source>
        <translation>The app&apos;s previous run ended at %1 while the machine was strained; the machine restarted after that.</translation>
    </message>
    <message>
        <source>Lần chạy trước của app kết thúc lúc %1 khi máy đang căng, không thoát bình thường.</source>
        <translation>The app&apos;s previous run ended at %1 while the machine was strained, without quitting normally.</translation>
    </message>
    <message>
        <source>Máy ngủ lúc %1, %2.</source>
        <translation>The machine slept at %1, %2.</translation>
    </message>
    <message>
        <source>Swap lúc đó khoảng %1 GB mỗi phút.</source>
        <translation>Swap was about %1 GB per minute then.</translation>
    </message>
    <message>
        <source>Có thể liên quan: %1.</source>
        <translation>Possibly related: %1.</translation>
    </message>
    <message>
        <source>Đã nhận diện máy: %1. Dùng hồ sơ %2.</source>
        <translation>Machine recognised: %1. Using the %2 profile.</translation>
    </message>
    <message>
        <source>Cấu hình máy</source>
        <translation>Machine configuration</translation>
    </message>
    <message>
        <source>Tệp phối hợp agent bị hỏng</source>
        <translation>Agent coordination file was damaged</translation>
    </message>
    <message>
        <source>Đã cất tệp hỏng thành %1 và tạo tệp mới. Agent cần xin lại chỗ.</source>
        <translation>The damaged file was set aside as %1 and a new one was created. Agents need to ask for their slot again.</translation>
    </message>
    <message>
        <source>Tệp cài đặt bị hỏng</source>
        <translation>Settings file was damaged</translation>
    </message>
    <message>
        <source>Đã cất tệp hỏng thành %1. Các cài đặt còn đọc được vẫn được giữ.</source>
        <translation>The damaged file was set aside as %1. The settings that could still be read were kept.</translation>
    </message>
    <message>
        <source>Chỗ việc nặng bị giữ quá 2 giờ</source>
        <translation>Heavy-job slot held for over 2 hours</translation>
    </message>
    <message>
        <source>%1 vẫn chạy %2. App không dừng việc này. Mở Cài đặt &gt; Agent AI để nhả chỗ nếu cần.</source>
        <translation>%1 is still running %2. The app does not stop this job. Open Settings &gt; AI agents to release the slot if needed.</translation>
    </message>
    <message>
        <source>Nhả chỗ việc nặng</source>
        <translation>Release heavy-job slot</translation>
    </message>
    <message>
        <source>Nhả chỗ xong, không dừng tiến trình</source>
        <translation>Slot released, no process stopped</translation>
    </message>
    <message>
        <source>Chỗ đã không còn</source>
        <translation>The slot no longer exists</translation>
    </message>
    <message>
        <source>Dừng</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Thoát</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Chưa thoát</source>
        <translation>Still running</translation>
    </message>
    <message>
        <source>Đã thoát</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Buộc dừng</source>
        <translation>Force stop</translation>
    </message>
    <message>
        <source>Buộc thoát</source>
        <translation>Force quit</translation>
    </message>
    <message>
        <source>Đo sau khi dọn</source>
        <translation>Measured after freeing</translation>
    </message>
    <message>
        <source>%1 mục</source>
        <translation>%1 items</translation>
    </message>
    <message>
        <source>Đo sau 10 giây</source>
        <translation>Measured after 10 seconds</translation>
    </message>
    <message>
        <source>Không đo được</source>
        <translation>Could not measure</translation>
    </message>
    <message>
        <source>Gửi tín hiệu dừng nhẹ (SIGTERM).</source>
        <translation type="vanished">Sends a gentle stop signal (SIGTERM).</translation>
    </message>
    <message>
        <source>Swap đang rất nặng</source>
        <translation>Swap is very heavy</translation>
    </message>
    <message>
        <source>Swap đang ở mức 1,2 GB mỗi phút. Hãy lưu việc đang làm và đóng bớt phiên hoặc app.</source>
        <translation>Swap is at 1.2 GB per minute. Save your work and close some sessions or apps.</translation>
    </message>
    <message>
        <source>Phiên Claude Code: cảnh báo</source>
        <translation>Claude Code sessions: warning</translation>
    </message>
    <message>
        <source>Đang mở 28 phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn mở nó.</source>
        <translation>28 Claude Code sessions are open. Check them and end finished sessions where you opened them.</translation>
    </message>
    <message>
        <source>Lúc 13:05, app không lấy được số đo trong 40 giây khi máy đang căng. Có thể liên quan: Claude, Chrome.</source>
        <translation>At 13:05, the app got no readings for 40 seconds while the machine was strained. Possibly related: Claude, Chrome.</translation>
    </message>
    <message>
        <source>Ổ đĩa: cảnh báo</source>
        <translation>Disk: warning</translation>
    </message>
    <message>
        <source>Ổ chỉ còn 38 GB trống.</source>
        <translation>Only 38 GB free on the disk.</translation>
    </message>
    <message>
        <source>Máy đang chậm</source>
        <translation>The machine is slow</translation>
    </message>
    <message>
        <source>%1: nguy hiểm</source>
        <translation>%1: critical</translation>
    </message>
    <message>
        <source>%1: cảnh báo</source>
        <translation>%1: warning</translation>
    </message>
    <message>
        <source>Áp lực bộ nhớ đang ở mức %1. Mở app để xem nên tắt gì.</source>
        <translation>Memory pressure is %1. Open the app to see what to close.</translation>
    </message>
    <message>
        <source>Swap đang dùng %1. Máy có thể chậm khi phải đọc ghi swap nhiều.</source>
        <translation>Swap in use: %1. The machine may slow down when it swaps a lot.</translation>
    </message>
    <message>
        <source>Ổ chỉ còn %1 trống.</source>
        <translation>Only %1 free on the disk.</translation>
    </message>
    <message>
        <source>Tải CPU 5 phút là %1, máy có %2 nhân.</source>
        <translation type="vanished">The 5-minute CPU load is %1 on %2 cores.</translation>
    </message>
    <message>
        <source>Đang mở %1 phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn mở nó.</source>
        <translation type="vanished">%1 Claude Code sessions are open. Check them and end finished sessions where you opened them.</translation>
    </message>
    <message>
        <source>Swap %1, tải %2.</source>
        <translation>Swap %1, load %2.</translation>
    </message>
    <message>
        <source>Áp lực bộ nhớ ở mức %1, swap %2, tải %3.</source>
        <translation>Memory pressure is at %1, swap %2, load %3.</translation>
    </message>
    <message>
        <source> Bấm để xem nên tắt gì.</source>
        <translation> Click to see what to close.</translation>
    </message>
    <message>
        <source> Gợi ý: </source>
        <translation> Suggestions: </translation>
    </message>
    <message>
        <source>. Bấm để xem.</source>
        <translation>. Click to see.</translation>
    </message>
    <message>
        <source>nguy cấp</source>
        <translation>critical</translation>
    </message>
    <message>
        <source>cảnh báo</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>bình thường</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>Swap vào ra trung bình %1 GB mỗi phút trong %2 giây gần nhất. Áp lực bộ nhớ: %3. Máy có thể chậm; nên lưu việc đang làm và đóng bớt phiên hoặc app.</source>
        <translation>Swap in and out averaged %1 GB per minute over the last %2 seconds. Memory pressure: %3. The machine may slow down; save your work and close some sessions or apps.</translation>
    </message>
    <message>
        <source> Tăng RAM nhiều nhất gần đây (chưa chắc là nguyên nhân): %1.</source>
        <translation> Largest recent RAM growth (not necessarily the cause): %1.</translation>
    </message>
    <message>
        <source>Sáng</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Tối</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Theo hệ thống</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Huỷ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Buộc thoát %1?</source>
        <translation>Force quit %1?</translation>
    </message>
    <message>
        <source>App chưa tự đóng sau 10 giây. Buộc thoát có thể làm mất dữ liệu chưa lưu.</source>
        <translation>The app did not close within 10 seconds. Force quitting may lose unsaved data.</translation>
    </message>
    <message>
        <source>Bảng lệnh…</source>
        <translation>Command Palette…</translation>
    </message>
    <message>
        <source>Chào mừng đến với Tolvane</source>
        <translation>Welcome to Tolvane</translation>
    </message>
    <message>
        <source>Đóng</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Đã giải phóng %1</source>
        <translation type="vanished">Freed %1</translation>
    </message>
    <message>
        <source>Giới thiệu %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>Điểm %1</source>
        <translation>Score %1</translation>
    </message>
    <message>
        <source>Cài đặt…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>Các app cần %1, máy có %2</source>
        <translation>Apps need %1; the machine has %2</translation>
    </message>
    <message>
        <source>Vượt %1, phải nén hoặc đẩy xuống swap</source>
        <translation>%1 over, to be compressed or pushed to swap</translation>
    </message>
    <message>
        <source>Vạch dọc: RAM máy %1</source>
        <translation>Vertical line: machine RAM %1</translation>
    </message>
    <message>
        <source>Wired (hệ thống giữ)</source>
        <translation>Wired (held by the system)</translation>
    </message>
    <message>
        <source>Đang thu thập</source>
        <translation>Collecting</translation>
    </message>
    <message>
        <source>Số đo ước tính, không phải kiểm tra tốc độ. Điểm dựa trên áp lực bộ nhớ, swap vào ra, tải CPU và ổ trống.</source>
        <translation>An estimate, not a speed test. The score is based on memory pressure, swap in and out, CPU load and free disk space.</translation>
    </message>
    <message>
        <source>Điểm sức khoẻ máy %1 trên 100</source>
        <translation>Machine health score %1 out of 100</translation>
    </message>
    <message>
        <source>Khi được nạp</source>
        <translation>When loaded</translation>
    </message>
    <message>
        <source>Có quy tắc giữ chạy</source>
        <translation>Kept running by a rule</translation>
    </message>
    <message>
        <source>Các mục tự khởi động (autostart) và dịch vụ systemd tìm thấy trên máy; không có nghĩa tất cả đang chạy. App chỉ xem. Bạn có thể kiểm tra thêm trong phần Ứng dụng khởi động của hệ thống.</source>
        <translation>Autostart entries and systemd services found on this machine; not all of them are necessarily running. The app only shows them. You can check further in the system&apos;s Startup Applications.</translation>
    </message>
    <message>
        <source>Mở Ứng dụng khởi động</source>
        <translation>Open Startup Applications</translation>
    </message>
    <message>
        <source>Của bạn</source>
        <translation>Yours</translation>
    </message>
    <message>
        <source>Mọi người dùng</source>
        <translation>All users</translation>
    </message>
    <message>
        <source>Dịch vụ hệ thống (root)</source>
        <translation>System services (root)</translation>
    </message>
    <message>
        <source>Chưa phát hiện dev server nào</source>
        <translation>No dev servers detected yet</translation>
    </message>
    <message>
        <source>Server chạy bằng npm, Vite, Next.js, Python... sẽ hiện ở đây kèm cổng.</source>
        <translation>Servers run with npm, Vite, Next.js, Python... will show here with their ports.</translation>
    </message>
    <message>
        <source>Dự án</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Loại</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Cổng</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>Chạy từ</source>
        <translation>Started by</translation>
    </message>
    <message>
        <source>Trạng thái</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Bấm cổng để mở localhost trong trình duyệt. “Mồ côi”: không còn thấy tiến trình cha đã khởi chạy server; server có thể vẫn cần dùng. “mạng”: có thể nhận kết nối từ máy khác, tuỳ tường lửa.</source>
        <translation>Click a port to open localhost in the browser. “Orphan”: the parent process that started the server is gone; the server may still be needed. “network”: may accept connections from other machines, depending on the firewall.</translation>
    </message>
    <message>
        <source>Mở http://localhost:%1 trong trình duyệt</source>
        <translation>Open http://localhost:%1 in the browser</translation>
    </message>
    <message>
        <source>Mở cổng %1 trong trình duyệt</source>
        <translation>Open port %1 in the browser</translation>
    </message>
    <message>
        <source>mạng</source>
        <translation>network</translation>
    </message>
    <message>
        <source>Lắng nghe trên địa chỉ ngoài localhost. Khả năng truy cập từ máy khác còn tuỳ mạng và tường lửa.</source>
        <translation>Listens on an address other than localhost. Whether other machines can reach it depends on the network and the firewall.</translation>
    </message>
    <message>
        <source>%1 cổng đang mở</source>
        <translation type="vanished">%1 ports open</translation>
    </message>
    <message>
        <source>Mồ côi</source>
        <translation>Orphans</translation>
    </message>
    <message>
        <source>Không có</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Gồm cả tiến trình con</source>
        <translation>Child processes included</translation>
    </message>
    <message>
        <source>Không rõ dự án</source>
        <translation>Unknown project</translation>
    </message>
    <message>
        <source>Dừng…</source>
        <translation>Stop…</translation>
    </message>
    <message>
        <source>Dừng %1. Sẽ hỏi lại trước khi dừng.</source>
        <translation>Stop %1. You will be asked before it stops.</translation>
    </message>
    <message>
        <source>Dừng %1 mồ côi…</source>
        <translation type="vanished">Stop %1 orphans…</translation>
    </message>
    <message>
        <source>Mở localhost:%1 trong trình duyệt</source>
        <translation>Open localhost:%1 in the browser</translation>
    </message>
    <message>
        <source>Hiện thư mục trong trình quản lý tệp</source>
        <translation>Show folder in the file manager</translation>
    </message>
    <message>
        <source>Dừng %1 mồ côi của %2…</source>
        <translation type="vanished">Stop %1 orphans of %2…</translation>
    </message>
    <message>
        <source>Dừng %1…</source>
        <translation>Stop %1…</translation>
    </message>
    <message>
        <source>Dừng %1 mục…</source>
        <translation type="vanished">Stop %1 items…</translation>
    </message>
    <message>
        <source>Đang quét…</source>
        <translation>Scanning…</translation>
    </message>
    <message>
        <source>Quét lúc %1</source>
        <translation>Scanned at %1</translation>
    </message>
    <message>
        <source>Chưa quét</source>
        <translation>Not scanned yet</translation>
    </message>
    <message>
        <source>Cache có thể tạo lại</source>
        <translation>Rebuildable caches</translation>
    </message>
    <message>
        <source>Thường tạo lại hoặc tải lại được; lần chạy sau có thể lâu hơn. Nên đóng công cụ liên quan trước khi tự dọn.</source>
        <translation>Usually rebuilt or downloaded again; the next run may take longer. Close the related tool before cleaning it yourself.</translation>
    </message>
    <message>
        <source>Cần xem kỹ</source>
        <translation>Look carefully</translation>
    </message>
    <message>
        <source>Có thể chứa dữ liệu còn dùng. Bạn tự quyết.</source>
        <translation>May hold data still in use. Your call.</translation>
    </message>
    <message>
        <source>Dữ liệu cần tự xem</source>
        <translation>Data to review yourself</translation>
    </message>
    <message>
        <source>Dọn trong app tương ứng; thư mục Tải về xem bằng trình quản lý tệp.</source>
        <translation>Clean inside the matching app; look at the Downloads folder in the file manager.</translation>
    </message>
    <message>
        <source>App chỉ đo dung lượng. Không xoá gì.</source>
        <translation>The app only measures sizes. It deletes nothing.</translation>
    </message>
    <message>
        <source>Ổ hệ thống</source>
        <translation>System disk</translation>
    </message>
    <message>
        <source>Trống %1 / %2</source>
        <translation>%1 free of %2</translation>
    </message>
    <message>
        <source>Đã dùng %1</source>
        <translation>%1 used</translation>
    </message>
    <message>
        <source>Quét lại</source>
        <translation>Scan again</translation>
    </message>
    <message>
        <source>Quét</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Tổng %1</source>
        <translation>Total %1</translation>
    </message>
    <message>
        <source>Không có hoặc không đọc được</source>
        <translation>Missing or unreadable</translation>
    </message>
    <message>
        <source>Hiện trong trình quản lý tệp</source>
        <translation>Show in the file manager</translation>
    </message>
    <message>
        <source>Hiện %1 trong trình quản lý tệp</source>
        <translation>Show %1 in the file manager</translation>
    </message>
    <message>
        <source>Tên</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Nhóm</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Tên, nhóm hoặc PID</source>
        <translation>Name, group or PID</translation>
    </message>
    <message>
        <source>Đã chọn %1 tiến trình · %2</source>
        <translation type="vanished">%1 processes selected · %2</translation>
    </message>
    <message>
        <source>%1 mục bị bỏ qua</source>
        <translation type="vanished">%1 skipped</translation>
    </message>
    <message>
        <source>Không thể thoát</source>
        <translation>Cannot be quit</translation>
    </message>
    <message>
        <source>Không có tiến trình nào thoát được trong mục đã chọn.</source>
        <translation>None of the selected processes can be quit.</translation>
    </message>
    <message>
        <source>Chọn dòng (giữ Ctrl để chọn nhiều) hoặc chuột phải để thoát tiến trình của bạn.</source>
        <translation>Select rows (hold Ctrl to select several) or right-click to quit your processes.</translation>
    </message>
    <message>
        <source>Thoát %1…</source>
        <translation>Quit %1…</translation>
    </message>
    <message>
        <source>Thoát %1 tiến trình…</source>
        <translation type="vanished">Quit %1 processes…</translation>
    </message>
    <message>
        <source>Thoát…</source>
        <translation>Quit…</translation>
    </message>
    <message>
        <source>Tự động (theo máy)</source>
        <translation>Automatic (system)</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>Ổ trống</source>
        <translation>Free disk</translation>
    </message>
    <message>
        <source>Tải CPU 5 phút</source>
        <translation>5-minute CPU load</translation>
    </message>
    <message>
        <source>Phiên Claude Code</source>
        <translation>Claude Code sessions</translation>
    </message>
    <message>
        <source>Máy đang thiếu RAM, chưa nên mở thêm phiên</source>
        <translation>The machine is short of RAM; better not open more sessions yet</translation>
    </message>
    <message>
        <source>Gần hết RAM, chưa nên mở thêm phiên</source>
        <translation>RAM is almost full; better not open more sessions yet</translation>
    </message>
    <message>
        <source>Ước tính còn chỗ cho khoảng %1 phiên agent nữa</source>
        <translation type="vanished">Estimated room for about %1 more agent sessions</translation>
    </message>
    <message>
        <source>Phiên agent</source>
        <translation>Agent sessions</translation>
    </message>
    <message>
        <source>Các công cụ dòng lệnh đã nhận diện</source>
        <translation>Command-line tools recognised</translation>
    </message>
    <message>
        <source>Phiên rảnh</source>
        <translation>Idle sessions</translation>
    </message>
    <message>
        <source>Ít CPU trên %1 phút</source>
        <translation>Little CPU for over %1 minutes</translation>
    </message>
    <message>
        <source>RAM công cụ AI</source>
        <translation>AI tools&apos; RAM</translation>
    </message>
    <message>
        <source>MCP server chạy nhiều bản</source>
        <translation>MCP servers running several copies</translation>
    </message>
    <message>
        <source>%1: %2 bản</source>
        <translation>%1: %2 copies</translation>
    </message>
    <message>
        <source>Nhiều phiên hoặc app có thể chạy các bản MCP riêng. Nhiều bản không nhất thiết là lỗi. Kiểm tra phiên đã xong hoặc MCP ít dùng để giảm RAM.</source>
        <translation>Several sessions or apps may each run their own MCP copies. Several copies are not necessarily a fault. Check finished sessions or rarely used MCP servers to save RAM.</translation>
    </message>
    <message>
        <source>Chưa thấy công cụ AI nào đang mở.</source>
        <translation>No AI tool is open.</translation>
    </message>
    <message>
        <source>“Rảnh” nghĩa là ít dùng CPU từ lúc theo dõi; phiên có thể đang chờ phản hồi. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.</source>
        <translation>“Idle” means little CPU since monitoring began; a session may be waiting for a reply. End sessions in the terminal or app where you opened them.</translation>
    </message>
    <message>
        <source>Mở Claude</source>
        <translation>Open Claude</translation>
    </message>
    <message>
        <source>Không mở được app Claude.</source>
        <translation>Could not open the Claude app.</translation>
    </message>
    <message>
        <source>Các app đang cần hơn RAM máy khoảng %1. Đóng bớt phiên hoặc app không dùng trước.</source>
        <translation>Apps need about %1 more than the machine&apos;s RAM. Close unused sessions or apps first.</translation>
    </message>
    <message>
        <source>Mỗi phiên mới cần khoảng %1, nhiều hơn phần RAM còn trống theo ước tính.</source>
        <translation>Each new session needs about %1, more than the estimated free RAM.</translation>
    </message>
    <message>
        <source>Mỗi phiên cần khoảng %1, RAM còn trống theo ước tính khoảng %2.</source>
        <translation>Each session needs about %1; estimated free RAM is about %2.</translation>
    </message>
    <message>
        <source>Chỉ là ước tính theo RAM các app đang cần, không bảo đảm máy không swap.</source>
        <translation>Only an estimate from the RAM apps need now; it does not guarantee the machine won&apos;t swap.</translation>
    </message>
    <message>
        <source>Thu gọn</source>
        <translation>Show less</translation>
    </message>
    <message>
        <source>Hiện cả %1 phiên</source>
        <translation>Show all %1 sessions</translation>
    </message>
    <message>
        <source>RAM đang phình: gõ /exit rồi mở lại bằng claude -c</source>
        <translation>Memory is growing: type /exit, then reopen with claude -c</translation>
    </message>
    <message>
        <source>RAM đang phình: thoát phiên rồi mở lại</source>
        <translation>Memory is growing: end the session, then reopen it</translation>
    </message>
    <message>
        <source>%1 MCP (%2) · %3</source>
        <translation>%1 MCP (%2) · %3</translation>
    </message>
    <message>
        <source>%1 phiên</source>
        <translation type="vanished">%1 sessions</translation>
    </message>
    <message>
        <source>Đang dùng</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>%1 rảnh</source>
        <translation>%1 idle</translation>
    </message>
    <message>
        <source>Không rõ thư mục</source>
        <translation>Folder unknown</translation>
    </message>
    <message>
        <source>lâu ngày</source>
        <translation>long-running</translation>
    </message>
    <message>
        <source>Mở %1 · PID %2</source>
        <translation>Open %1 · PID %2</translation>
    </message>
    <message>
        <source>Chưa có agent nào đăng ký.</source>
        <translation>No agent has registered yet.</translation>
    </message>
    <message>
        <source>%1 agent</source>
        <translation type="vanished">%1 agents</translation>
    </message>
    <message>
        <source>; %1 giữ chỗ %2, còn %3 phút</source>
        <translation type="vanished">; %1 holds the %2 slot, %3 minutes left</translation>
    </message>
    <message>
        <source>; %1 đang chờ</source>
        <translation>; %1 waiting</translation>
    </message>
    <message>
        <source>Quyền</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>Quyền của agent</source>
        <translation>Agent access</translation>
    </message>
    <message>
        <source>Agent đọc trạng thái máy và phối hợp với nhau qua MCP. Không tool nào tắt tiến trình hay xoá tệp.</source>
        <translation>Agents read the machine&apos;s state and coordinate with each other over MCP. No tool stops a process or deletes a file.</translation>
    </message>
    <message>
        <source>Bản này chưa có việc tự làm nào: mức này hiện giống &quot;Đọc + phối hợp&quot;.</source>
        <translation>This version does nothing on its own yet: this level currently works like &quot;Read + coordinate&quot;.</translation>
    </message>
    <message>
        <source>Agent tự dừng mồ côi của chính phiên</source>
        <translation>Agents stop their own session&apos;s orphans</translation>
    </message>
    <message>
        <source>Chưa hỗ trợ. Bạn có thể tự chọn dừng tại trang Dev server; app sẽ hỏi xác nhận.</source>
        <translation>Not supported yet. You can choose to stop them on the Dev servers page; the app asks you to confirm.</translation>
    </message>
    <message>
        <source>Sắp có</source>
        <translation>Coming soon</translation>
    </message>
    <message>
        <source>Hoạt động</source>
        <translation>Activity</translation>
    </message>
    <message>
        <source>Đang kết nối</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Chỉ đọc</source>
        <translation>Read only</translation>
    </message>
    <message>
        <source>Đọc + phối hợp</source>
        <translation>Read + coordinate</translation>
    </message>
    <message>
        <source>Tự làm việc rủi ro thấp</source>
        <translation>Do low-risk work on their own</translation>
    </message>
    <message>
        <source>Không lưu được quyền: %1</source>
        <translation>Could not save the access level: %1</translation>
    </message>
    <message>
        <source>%1 giữ chỗ %2 quá 2 giờ</source>
        <translation>%1 has held the %2 slot for over 2 hours</translation>
    </message>
    <message>
        <source>Từ %1. Việc vẫn chạy: %2. App không dừng việc này.</source>
        <translation>Since %1. Still running: %2. The app does not stop this job.</translation>
    </message>
    <message>
        <source>Nhả chỗ</source>
        <translation>Release slot</translation>
    </message>
    <message>
        <source>Nhả chỗ việc nặng?</source>
        <translation>Release the heavy-job slot?</translation>
    </message>
    <message>
        <source>Chỉ bỏ lượt giữ chỗ của %1. Không dừng tiến trình nào; %2 vẫn chạy. Agent khác có thể bắt đầu việc nặng sau đó.</source>
        <translation>This only drops %1&apos;s hold on the slot. No process is stopped; %2 keeps running. Another agent may then start a heavy job.</translation>
    </message>
    <message>
        <source>Phiên bản %1 (build %2)</source>
        <translation>Version %1 (build %2)</translation>
    </message>
    <message>
        <source>Miễn phí 100%</source>
        <translation>100% free</translation>
    </message>
    <message>
        <source>Bảng giới thiệu</source>
        <translation>About panel</translation>
    </message>
    <message>
        <source>Xem lại hướng dẫn</source>
        <translation>Show the introduction again</translation>
    </message>
    <message>
        <source>Tải bản mới nhất tại %1.</source>
        <translation>Get the latest version at %1.</translation>
    </message>
    <message>
        <source>Quyền riêng tư</source>
        <translation>Privacy</translation>
    </message>
    <message>
        <source>An toàn</source>
        <translation>Safety</translation>
    </message>
    <message>
        <source>Không tự tắt, không tự xoá. Mọi lần thoát app đều cần bạn xác nhận.</source>
        <translation>Never quits or deletes by itself. Every app quit needs your confirmation.</translation>
    </message>
    <message>
        <source>App có giao diện nhận yêu cầu đóng cửa sổ; tiến trình nền nhận tín hiệu dừng. Hãy lưu việc trước.</source>
        <translation>Apps with a window get a request to close it; background processes get a stop signal. Save your work first.</translation>
    </message>
    <message>
        <source>Không cho thoát giao diện desktop, phiên đăng nhập và app Claude từ Tolvane.</source>
        <translation>The desktop shell, the login session and the Claude app cannot be quit from Tolvane.</translation>
    </message>
    <message>
        <source>Kết quả đóng app, dừng tiến trình, cài/gỡ MCP và nhả chỗ việc nặng được ghi vào Nhật ký.</source>
        <translation>Closing apps, stopping processes, installing/removing MCP and releasing heavy-job slots are recorded in the Log.</translation>
    </message>
    <message>
        <source>Thông tin</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Nhà phát triển</source>
        <translation>Developer</translation>
    </message>
    <message>
        <source>Giá</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Tải về</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Bản quyền</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>Giấy phép mã nguồn</source>
        <translation>Source licence</translation>
    </message>
    <message>
        <source>Yêu cầu</source>
        <translation>Requirements</translation>
    </message>
    <message>
        <source>Linux có Qt 6.4 trở lên, x86-64 hoặc ARM64</source>
        <translation>Linux with Qt 6.4 or later, x86-64 or ARM64</translation>
    </message>
    <message>
        <source>Thư viện bên thứ ba</source>
        <translation>Third-party libraries</translation>
    </message>
    <message>
        <source>Qt 6 (LGPLv3), nlohmann-json, toml++, Bootstrap Icons.</source>
        <translation>Qt 6 (LGPLv3), nlohmann-json, toml++, Bootstrap Icons.</translation>
    </message>
    <message>
        <source>Giấy phép Qt</source>
        <translation>Qt licence</translation>
    </message>
    <message>
        <source>Một sản phẩm của</source>
        <translation>A product of</translation>
    </message>
    <message>
        <source>, mở </source>
        <translation>, open </translation>
    </message>
    <message>
        <source>Đi tới %1</source>
        <translation>Go to %1</translation>
    </message>
    <message>
        <source>Trang</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>%1 phiên Claude Code đang mở</source>
        <translation type="vanished">%1 Claude Code sessions open</translation>
    </message>
    <message>
        <source>Quét lại ổ đĩa</source>
        <translation>Rescan disk</translation>
    </message>
    <message>
        <source>Đo cache và dữ liệu app</source>
        <translation>Measure caches and app data</translation>
    </message>
    <message>
        <source>Hiện tệp nhật ký trong trình quản lý tệp</source>
        <translation>Show the log file in the file manager</translation>
    </message>
    <message>
        <source>Mọi lần thoát app đều được ghi</source>
        <translation>Every app quit is recorded</translation>
    </message>
    <message>
        <source>Tìm trang hoặc lệnh</source>
        <translation>Search pages or commands</translation>
    </message>
    <message>
        <source>chọn</source>
        <translation>select</translation>
    </message>
    <message>
        <source>chạy</source>
        <translation>run</translation>
    </message>
    <message>
        <source>Mọi lệnh thoát app vẫn hỏi xác nhận</source>
        <translation>Every quit command still asks for confirmation</translation>
    </message>
    <message>
        <source>Không có lệnh nào khớp</source>
        <translation>No matching commands</translation>
    </message>
    <message>
        <source>Trợ lý cho người Tolvane code trên máy Mac 8 GB. Theo dõi RAM, swap, CPU, ổ đĩa và giúp tắt app đang chiếm tài nguyên.</source>
        <translation type="vanished">An assistant for people who code on an 8 GB Mac. Watches RAM, swap, CPU and disk, and helps close apps that hog resources.</translation>
    </message>
    <message>
        <source>Miễn phí 100%. Không quảng cáo, không thu phí ẩn, không cần tài khoản.</source>
        <translation>100% free. No ads, no hidden fees, no account needed.</translation>
    </message>
    <message>
        <source>Tolvane chạy hoàn toàn trên máy của bạn. App không thu thập, không gửi dữ liệu đi đâu, không cần tài khoản và không cần quyền quản trị.</source>
        <translation>Tolvane runs entirely on your machine. The app collects nothing, sends no data anywhere, needs no account and no administrator rights.</translation>
    </message>
    <message>
        <source>Giấy phép MIT</source>
        <translation>MIT licence</translation>
    </message>
    <message>
        <source>Miễn phí 100%.</source>
        <translation>100% free.</translation>
    </message>
    <message>
        <source>%1, %2 GB RAM. Ngưỡng cảnh báo đã chỉnh theo máy này.</source>
        <translation>%1, %2 GB RAM. Warning thresholds are tuned for this machine.</translation>
    </message>
    <message>
        <source>App gợi ý những mục ít hoạt động trên %1 phút và giữ từ 200 MB RAM. Có thể chưa có mục phù hợp. Xem trang Bộ nhớ để biết nhóm nào dùng nhiều RAM.</source>
        <translation>The app suggests items idle for over %1 minutes that hold 200 MB of RAM or more. There may be none yet. See the Memory page for which groups use the most RAM.</translation>
    </message>
    <message>
        <source>Theo dõi tài nguyên và gợi ý giảm tải khi chạy agent, Xcode, Docker trên Mac.</source>
        <translation type="vanished">Watches resources and suggests how to lighten the load while running agents, Xcode and Docker on a Mac.</translation>
    </message>
    <message>
        <source>Đã nhận diện máy</source>
        <translation>Machine recognised</translation>
    </message>
    <message>
        <source>Biểu tượng nằm trên thanh menu</source>
        <translation type="vanished">The icon sits in the menu bar</translation>
    </message>
    <message>
        <source>Vòng tròn nhỏ ở khay hệ thống, thường ở một góc màn hình. Một số môi trường desktop cần bật khay hệ thống mới thấy nó. Bấm vào vòng tròn, chọn &quot;Mở Tolvane&quot; để mở cửa sổ này.</source>
        <translation type="vanished">A small ring in the system tray, usually in a corner of the screen. Some desktop environments need the system tray turned on to show it. Click the ring and choose &quot;Open Tolvane&quot; to open this window.</translation>
    </message>
    <message>
        <source>Không bắt bật gì thêm</source>
        <translation>Nothing else to switch on</translation>
    </message>
    <message>
        <source>Thông báo, kết nối agent (MCP) và mở cùng máy đều tuỳ chọn trong Cài đặt. App không tự thoát hay xoá gì; mọi lần đóng app đều hỏi bạn trước.</source>
        <translation>Notifications, the agent connection (MCP) and starting at login are all optional in Settings. The app never quits or deletes anything by itself; every app quit asks you first.</translation>
    </message>
    <message>
        <source>Bỏ qua</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>Xem bộ nhớ ngay</source>
        <translation>View memory now</translation>
    </message>
    <message>
        <source>Bắt đầu</source>
        <translation>Get started</translation>
    </message>
    <message>
        <source>Sau khi đóng: có thể trống thêm tới khoảng %1 (ước tính). Phần dùng chung với app khác có thể không trả lại.</source>
        <translation>After closing: up to about %1 more could be free (estimate). Memory shared with other apps may not come back.</translation>
    </message>
    <message>
        <source>RAM đang dùng %1 trên %2. Chọn app để xem kết quả trước khi đóng.</source>
        <translation>RAM in use %1 of %2. Choose apps to see the result before closing.</translation>
    </message>
    <message>
        <source>Giữ</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>Đã giữ</source>
        <translation>Kept</translation>
    </message>
    <message>
        <source>Đã bỏ giữ</source>
        <translation>Unkept</translation>
    </message>
    <message>
        <source>Giữ mục này: không gợi ý đóng, không chọn sẵn. Bỏ giữ ở cuối trang.</source>
        <translation>Keep this item: never suggested or preselected. Unkeep it at the end of the page.</translation>
    </message>
    <message>
        <source>Đang thoát</source>
        <translation>Quitting</translation>
    </message>
    <message>
        <source>Buộc thoát…</source>
        <translation>Force Quit…</translation>
    </message>
    <message>
        <source>Giữ mục này (không gợi ý đóng)</source>
        <translation>Keep this item (never suggest closing)</translation>
    </message>
    <message>
        <source>Gợi ý tắt</source>
        <translation>Suggested to close</translation>
    </message>
    <message>
        <source>Ít hoạt động trên %1 phút, từ 200 MB</source>
        <translation>Idle for over %1 minutes, 200 MB or more</translation>
    </message>
    <message>
        <source>Đang theo dõi. Chỉ gợi ý mục ít hoạt động đủ %1 phút và giữ từ 200 MB.</source>
        <translation>Watching. Only items idle for a full %1 minutes and holding 200 MB or more are suggested.</translation>
    </message>
    <message>
        <source>Chưa có mục phù hợp tiêu chí gợi ý. Bạn vẫn có thể xem danh sách dưới.</source>
        <translation>Nothing matches the suggestion rules yet. You can still look through the list below.</translation>
    </message>
    <message>
        <source>Đang chạy khác</source>
        <translation>Other running items</translation>
    </message>
    <message>
        <source>Đang giữ</source>
        <translation>Kept</translation>
    </message>
    <message>
        <source>Không gợi ý đóng, không chọn sẵn</source>
        <translation>Never suggested, never preselected</translation>
    </message>
    <message>
        <source>RAM các mục có thể đóng</source>
        <translation>RAM of the items you can close</translation>
    </message>
    <message>
        <source>RAM các mục đã chọn (ước tính)</source>
        <translation>RAM of the selected items (estimate)</translation>
    </message>
    <message>
        <source>Chọn app muốn thoát ở danh sách dưới.</source>
        <translation>Choose the apps to quit in the list below.</translation>
    </message>
    <message>
        <source>Đã chọn %1 mục</source>
        <translation>%1 selected</translation>
    </message>
    <message>
        <source>Giải phóng</source>
        <translation>Free Up</translation>
    </message>
    <message>
        <source>Giải phóng (Ctrl+Backspace). Sẽ hỏi lại trước khi thoát.</source>
        <translation>Free up (Ctrl+Backspace). You will be asked again before anything quits.</translation>
    </message>
    <message>
        <source>Swap %1 · RAM %2</source>
        <translation>Swap %1 · RAM %2</translation>
    </message>
    <message>
        <source>%1 phiên Claude Code · %2</source>
        <translation type="vanished">%1 Claude Code sessions · %2</translation>
    </message>
    <message>
        <source>Tolvane không tự tắt phiên. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.</source>
        <translation>Tolvane never ends sessions itself. End them in the terminal or app where you opened them.</translation>
    </message>
    <message>
        <source>Bỏ giữ</source>
        <translation>Unkeep</translation>
    </message>
    <message>
        <source>App có giao diện nhận yêu cầu đóng cửa sổ; tiến trình nền nhận tín hiệu dừng. Hãy lưu việc trước khi xác nhận. Kết quả được ghi vào Nhật ký.</source>
        <translation>Apps with windows are asked to close them; background processes get a stop signal. Save your work before confirming. The results are written to the Log.</translation>
    </message>
    <message>
        <source>Bỏ chọn</source>
        <translation>Deselect</translation>
    </message>
    <message>
        <source>Thoát mục đã chọn…</source>
        <translation>Quit Selected…</translation>
    </message>
    <message>
        <source>Chờ đủ %1 ph</source>
        <translation>Needs %1 min of watching</translation>
    </message>
    <message>
        <source>Không có phiên rảnh</source>
        <translation>No idle sessions</translation>
    </message>
    <message>
        <source>Chạy %1</source>
        <translation>Running %1</translation>
    </message>
    <message>
        <source>Ngân sách RAM</source>
        <translation>RAM budget</translation>
    </message>
    <message>
        <source>Ước tính. Cập nhật %1 trước</source>
        <translation>Estimate. Updated %1 ago</translation>
    </message>
    <message>
        <source>Ước tính</source>
        <translation>Estimate</translation>
    </message>
    <message>
        <source>Ước tính tiến trình đọc được và RAM hệ thống giữ: %1. Máy có %2. Không gồm mọi tiến trình hệ thống.</source>
        <translation>Estimated from the readable processes and the RAM the system holds: %1. The machine has %2. Not every system process is included.</translation>
    </message>
    <message>
        <source>Đã dùng</source>
        <translation>Used</translation>
    </message>
    <message>
        <source>Trên %1</source>
        <translation>Of %1</translation>
    </message>
    <message>
        <source>Hệ thống giữ</source>
        <translation>Held by the system</translation>
    </message>
    <message>
        <source>Đã nén</source>
        <translation>Compressed</translation>
    </message>
    <message>
        <source>Hệ thống nén để đỡ swap</source>
        <translation>Compressed by the system to spare swap</translation>
    </message>
    <message>
        <source>Trên ổ đĩa, chậm</source>
        <translation>On disk, slow</translation>
    </message>
    <message>
        <source>Mở rộng</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>%1 tiến trình</source>
        <translation type="vanished">%1 processes</translation>
    </message>
    <message>
        <source>%1 · %2 phiên</source>
        <translation type="vanished">%1 · %2 sessions</translation>
    </message>
    <message>
        <source>Không</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Sát</source>
        <translation>Tight</translation>
    </message>
    <message>
        <source>Điểm sức khoẻ</source>
        <translation>Health score</translation>
    </message>
    <message>
        <source>Ngưỡng vàng %1 GB</source>
        <translation>Yellow threshold %1 GB</translation>
    </message>
    <message>
        <source>Swap là bộ nhớ được chuyển tạm ra ổ đĩa. Dung lượng đang dùng khác với tốc độ đọc ghi swap.</source>
        <translation>Swap is memory moved out to disk for a while. The amount in use is not the same as the rate of swapping.</translation>
    </message>
    <message>
        <source>Thêm phiên (ước tính)</source>
        <translation>More sessions (estimate)</translation>
    </message>
    <message>
        <source>Đang mở %1 phiên agent</source>
        <translation type="vanished">%1 agent sessions open</translation>
    </message>
    <message>
        <source>Xem Agent AI ›</source>
        <translation>View AI agents ›</translation>
    </message>
    <message>
        <source>CPU %1 trên %2 nhân</source>
        <translation type="vanished">CPU %1 on %2 cores</translation>
    </message>
    <message>
        <source>Ổ trống %1</source>
        <translation>Disk free %1</translation>
    </message>
    <message>
        <source>Cập nhật %1 trước</source>
        <translation>Updated %1 ago</translation>
    </message>
    <message>
        <source>Đang đọc tiến trình…</source>
        <translation>Reading processes…</translation>
    </message>
    <message>
        <source>Ai đang chiếm RAM</source>
        <translation>Who is using RAM</translation>
    </message>
    <message>
        <source>Dọn RAM ›</source>
        <translation>Free RAM ›</translation>
    </message>
    <message>
        <source>Bảo vệ</source>
        <translation>Protected</translation>
    </message>
    <message>
        <source>Đang đọc…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>Dừng %1 mục?</source>
        <translation type="vanished">Stop %1 items?</translation>
    </message>
    <message>
        <source>Thoát %1 mục?</source>
        <translation type="vanished">Quit %1 items?</translation>
    </message>
    <message>
        <source>Bộ nhớ các mục này đang giữ: khoảng %1 (ước tính). App gửi tín hiệu yêu cầu dừng (SIGTERM); tiến trình có thể chưa dừng.</source>
        <translation>Memory these items hold: about %1 (estimate). The app sends a stop request signal (SIGTERM); the processes may not stop yet.</translation>
    </message>
    <message>
        <source>Bộ nhớ các app này đang giữ: khoảng %1 (ước tính). App có thể hỏi lưu trước khi đóng.</source>
        <translation>Memory these apps hold: about %1 (estimate). Apps may ask to save before closing.</translation>
    </message>
    <message>
        <source>Dừng mục đã chọn</source>
        <translation>Stop Selected</translation>
    </message>
    <message>
        <source>Thoát mục đã chọn</source>
        <translation>Quit Selected</translation>
    </message>
    <message>
        <source>Đang dùng. Hãy lưu việc đang làm.</source>
        <translation>In use. Save your work.</translation>
    </message>
    <message>
        <source>Ước tính theo app</source>
        <translation>Estimated from the apps</translation>
    </message>
    <message>
        <source>Xem Nhật ký</source>
        <translation>View Log</translation>
    </message>
    <message>
        <source>Đã đóng 1 mục.</source>
        <translation>Closed 1 item.</translation>
    </message>
    <message>
        <source>Đã đóng %1 mục.</source>
        <translation>Closed %1 items.</translation>
    </message>
    <message>
        <source>1 mục chưa thoát</source>
        <translation>1 item still running</translation>
    </message>
    <message>
        <source>%1 mục chưa thoát</source>
        <translation>%1 items still running</translation>
    </message>
    <message>
        <source>Thay đổi sau khi đóng: %1. Có thể lẫn hoạt động khác.</source>
        <translation>Change after closing: %1. Other activity may be mixed in.</translation>
    </message>
    <message>
        <source>Đang đo lại RAM và swap sau 10 giây...</source>
        <translation>Measuring RAM and swap again after 10 seconds...</translation>
    </message>
    <message>
        <source>7 ngày qua, RAM các mục đã đóng (ước tính): %1 qua %2 mục.</source>
        <translation>Past 7 days, RAM of closed items (estimate): %1 over %2 items.</translation>
    </message>
    <message>
        <source>Swap %1, tải %2 trên %3 nhân. Tắt bớt app rảnh để máy nhẹ lại.</source>
        <translation type="vanished">Swap %1, load %2 on %3 cores. Close some idle apps to lighten the load.</translation>
    </message>
    <message>
        <source>Đánh dấu đã đọc hết</source>
        <translation>Mark All as Read</translation>
    </message>
    <message>
        <source>Lưu 7 ngày gần nhất, tối đa 100 thông báo, chỉ trên máy này. Thông báo chưa đọc và chưa kết thúc mới nhất cũng hiện ở đầu bảng trên thanh menu.</source>
        <translation type="vanished">Keeps the last 7 days, at most 100 notifications, on this machine only. The newest unread notification that has not ended also shows at the top of the menu-bar panel.</translation>
    </message>
    <message>
        <source>Chưa có thông báo nào</source>
        <translation>No notifications yet</translation>
    </message>
    <message>
        <source>Đã đọc hết</source>
        <translation>All read</translation>
    </message>
    <message>
        <source>%1 chưa đọc</source>
        <translation>%1 unread</translation>
    </message>
    <message>
        <source>Cảnh báo vượt ngưỡng, swap vào ra nhiều và gián đoạn theo dõi sẽ hiện ở đây khi bật thông báo trong Cài đặt.</source>
        <translation>Threshold alerts, heavy swapping and gaps in monitoring show up here when notifications are on in Settings.</translation>
    </message>
    <message>
        <source>Đã hết lúc %1</source>
        <translation>Ended at %1</translation>
    </message>
    <message>
        <source>Xem %1 ›</source>
        <translation>View %1 ›</translation>
    </message>
    <message>
        <source>Đã đọc</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Đánh dấu đã đọc</source>
        <translation>Mark as read</translation>
    </message>
    <message>
        <source>Chưa có hành động nào</source>
        <translation>No actions yet</translation>
    </message>
    <message>
        <source>Kết quả đóng app, dừng tiến trình và thay đổi kết nối MCP được ghi ở đây.</source>
        <translation>Apps quit, processes stopped and MCP connection changes are recorded here.</translation>
    </message>
    <message>
        <source>RAM ↓ %1</source>
        <translation>RAM ↓ %1</translation>
    </message>
    <message>
        <source>RAM ↑ %1</source>
        <translation>RAM ↑ %1</translation>
    </message>
    <message>
        <source>swap ↓ %1</source>
        <translation>swap ↓ %1</translation>
    </message>
    <message>
        <source>swap ↑ %1</source>
        <translation>swap ↑ %1</translation>
    </message>
    <message>
        <source>Hiện tệp nhật ký</source>
        <translation>Show Log File</translation>
    </message>
    <message>
        <source>Thời điểm</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Hành động</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Đối tượng</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>RAM (ước tính)</source>
        <translation>RAM (estimated)</translation>
    </message>
    <message>
        <source>Kết quả</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Tệp nhật ký: %1</source>
        <translation>Log file: %1</translation>
    </message>
    <message>
        <source>Bình thường</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Hơi nóng</source>
        <translation>Slightly warm</translation>
    </message>
    <message>
        <source>Nóng, máy có thể giảm tốc</source>
        <translation>Hot, the machine may slow down</translation>
    </message>
    <message>
        <source>Rất nóng, hiệu năng có thể bị giới hạn</source>
        <translation>Very hot, performance may be limited</translation>
    </message>
    <message>
        <source>Không đọc được</source>
        <translation>Unreadable</translation>
    </message>
    <message>
        <source>%1 x %2 điểm ảnh, hiển thị như %3 x %4</source>
        <translation>%1 x %2 pixels, looks like %3 x %4</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>tần số không đọc được</source>
        <translation>refresh rate unreadable</translation>
    </message>
    <message>
        <source>Chip</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>Nhân CPU</source>
        <translation>CPU cores</translation>
    </message>
    <message>
        <source>%1 nhân: %2 hiệu năng, %3 tiết kiệm</source>
        <translation type="vanished">%1 cores: %2 performance, %3 efficiency</translation>
    </message>
    <message>
        <source>%1 nhân</source>
        <translation type="vanished">%1 cores</translation>
    </message>
    <message>
        <source>Nhân GPU</source>
        <translation>GPU cores</translation>
    </message>
    <message>
        <source>Kiến trúc</source>
        <translation>Architecture</translation>
    </message>
    <message>
        <source>Mã model</source>
        <translation>Model identifier</translation>
    </message>
    <message>
        <source>Dung lượng</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>Còn trống</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>Định dạng</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Vị trí</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>Ổ trong</source>
        <translation>Internal drive</translation>
    </message>
    <message>
        <source>Ổ ngoài</source>
        <translation>External drive</translation>
    </message>
    <message>
        <source>Ổ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>SMART: ổ có hỗ trợ. Tình trạng cần công cụ khác để đọc, app không đọc.</source>
        <translation>SMART: supported by the drive. Reading its status needs another tool; the app does not read it.</translation>
    </message>
    <message>
        <source>Pin</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Tình trạng</source>
        <translation>Condition</translation>
    </message>
    <message>
        <source>%1 / %2 lần theo thiết kế</source>
        <translation>%1 / %2 design cycles</translation>
    </message>
    <message>
        <source>Số lần sạc</source>
        <translation>Cycle count</translation>
    </message>
    <message>
        <source>%1% so với thiết kế (%2 / %3 mAh)</source>
        <translation>%1% of design (%2 / %3 mAh)</translation>
    </message>
    <message>
        <source>Dung lượng tối đa</source>
        <translation>Maximum capacity</translation>
    </message>
    <message>
        <source>Mức pin</source>
        <translation>Charge</translation>
    </message>
    <message>
        <source>Đang sạc</source>
        <translation>Charging</translation>
    </message>
    <message>
        <source>Có</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nguồn điện</source>
        <translation>Power source</translation>
    </message>
    <message>
        <source>Bộ sạc</source>
        <translation>Power adapter</translation>
    </message>
    <message>
        <source>Màn hình</source>
        <translation>Displays</translation>
    </message>
    <message>
        <source>Màn hình tích hợp</source>
        <translation>Built-in display</translation>
    </message>
    <message>
        <source>Màn hình ngoài</source>
        <translation>External display</translation>
    </message>
    <message>
        <source>Số màn hình</source>
        <translation>Displays</translation>
    </message>
    <message>
        <source>Đang đọc...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>Hệ thống</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Linux</source>
        <translation>Linux</translation>
    </message>
    <message>
        <source>Đã chạy</source>
        <translation>Uptime</translation>
    </message>
    <message>
        <source>Nhiệt</source>
        <translation>Thermal state</translation>
    </message>
    <message>
        <source>Chế độ Nguồn điện thấp</source>
        <translation>Low-power mode</translation>
    </message>
    <message>
        <source>Bật</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Tắt</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Công cụ phát triển</source>
        <translation>Developer tools</translation>
    </message>
    <message>
        <source>Không thấy Docker, Podman, Android Studio, công cụ build.</source>
        <translation>No Docker, Podman, Android Studio or build tools found.</translation>
    </message>
    <message>
        <source>Bấm Quét lại để đọc.</source>
        <translation>Press Rescan to read them.</translation>
    </message>
    <message>
        <source>có, không rõ phiên bản</source>
        <translation>present, version unknown</translation>
    </message>
    <message>
        <source>Hồ sơ tối ưu</source>
        <translation>Optimization profile</translation>
    </message>
    <message>
        <source>thử nghiệm</source>
        <translation>experimental</translation>
    </message>
    <message>
        <source>Swap vàng / đỏ</source>
        <translation>Swap yellow / red</translation>
    </message>
    <message>
        <source>Phiên agent khuyên dưới / báo đỏ</source>
        <translation>Agent sessions: advised below / red at</translation>
    </message>
    <message>
        <source>Tải CPU 5 phút vàng / đỏ</source>
        <translation>5-minute CPU load yellow / red</translation>
    </message>
    <message>
        <source>RAM chừa cho hệ thống</source>
        <translation>RAM kept for the system</translation>
    </message>
    <message>
        <source>Báo &quot;Swap đang rất nặng&quot; từ</source>
        <translation>&quot;Swap is very heavy&quot; alert from</translation>
    </message>
    <message>
        <source>%1 GB mỗi phút</source>
        <translation>%1 GB per minute</translation>
    </message>
    <message>
        <source>Quét tiến trình khi chạy nền</source>
        <translation>Process scan in the background</translation>
    </message>
    <message>
        <source>mỗi %1 giây</source>
        <translation>every %1 seconds</translation>
    </message>
    <message>
        <source>Mặc định cho máy 8 GB. Giá trị bạn đã tự chỉnh trong Cài đặt được giữ nguyên.</source>
        <translation>Defaults for 8 GB machines. Values you changed in Settings are kept.</translation>
    </message>
    <message>
        <source>Giá trị cho máy 16 GB và 24 GB trở lên là thử nghiệm (ước tính, chưa đo). Giá trị bạn đã tự chỉnh trong Cài đặt được giữ nguyên.</source>
        <translation>Values for 16 GB and 24 GB+ machines are experimental (estimated, not measured). Values you changed in Settings are kept.</translation>
    </message>
    <message>
        <source>%1 nhân GPU</source>
        <translation type="vanished">%1 GPU cores</translation>
    </message>
    <message>
        <source>%1 hiệu năng, %2 tiết kiệm</source>
        <translation>%1 performance, %2 efficiency</translation>
    </message>
    <message>
        <source>Đang dùng %1</source>
        <translation>%1 in use</translation>
    </message>
    <message>
        <source>Còn trống %1</source>
        <translation>%1 free</translation>
    </message>
    <message>
        <source>Dung lượng tối đa của pin</source>
        <translation>Battery maximum capacity</translation>
    </message>
    <message>
        <source>%1 lần sạc</source>
        <translation type="vanished">%1 cycles</translation>
    </message>
    <message>
        <source>Swap đang dùng %1</source>
        <translation>Swap in use %1</translation>
    </message>
    <message>
        <source>Nén</source>
        <translation>Compressed</translation>
    </message>
    <message>
        <source>Wired</source>
        <translation>Wired</translation>
    </message>
    <message>
        <source>Trống</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>%1 GB %2, dùng chung cho CPU và GPU.</source>
        <translation>%1 GB %2, shared by CPU and GPU.</translation>
    </message>
    <message>
        <source>Chỉ đọc thông tin trên máy, không gửi đi đâu. Không đọc số serial. Thông tin tĩnh lưu ở hardware.json (chỉ bạn đọc được); số đang chạy không lưu.</source>
        <translation>Only reads information on this machine and sends it nowhere. Serial numbers are not read. The static details are kept in hardware.json (readable only by you); live figures are not stored.</translation>
    </message>
    <message>
        <source>Xem cấu hình máy</source>
        <translation>View Machine Details</translation>
    </message>
    <message>
        <source>Chung</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Ngôn ngữ</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Mặc định theo ngôn ngữ của máy</source>
        <translation>Follows the computer&apos;s language by default</translation>
    </message>
    <message>
        <source>Mở lại</source>
        <translation>Reopen</translation>
    </message>
    <message>
        <source>Mở lại app để đổi ngôn ngữ.</source>
        <translation>Reopen the app to change the language.</translation>
    </message>
    <message>
        <source>Mở cùng máy</source>
        <translation>Open at login</translation>
    </message>
    <message>
        <source>Tự mở app khi bạn đăng nhập vào máy</source>
        <translation>Open the app automatically when you log in</translation>
    </message>
    <message>
        <source>Không đổi được: %1</source>
        <translation>Could not change: %1</translation>
    </message>
    <message>
        <source>Không mở lại được: %1</source>
        <translation>Could not reopen: %1</translation>
    </message>
    <message>
        <source>Giao diện</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Chế độ</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Áp cho cửa sổ chính và bảng ở thanh menu</source>
        <translation type="vanished">Applies to the main window and the menu bar panel</translation>
    </message>
    <message>
        <source>Màu nhấn</source>
        <translation>Accent colour</translation>
    </message>
    <message>
        <source>Nút, công tắc, liên kết. Màu cảnh báo xanh, vàng, đỏ giữ nguyên.</source>
        <translation>Buttons, switches, links. The green, yellow and red warning colours stay the same.</translation>
    </message>
    <message>
        <source>Thanh menu</source>
        <translation type="vanished">Menu bar</translation>
    </message>
    <message>
        <source>Chọn cách hiện trên thanh menu.</source>
        <translation type="vanished">Choose what the menu bar shows.</translation>
    </message>
    <message>
        <source>Báo khi vượt ngưỡng</source>
        <translation>Notify when a limit is crossed</translation>
    </message>
    <message>
        <source>Mỗi chỉ số báo tối đa 30 phút một lần, chỉ khi mức độ tăng.</source>
        <translation>At most one notice per reading every 30 minutes, only when its level rises.</translation>
    </message>
    <message>
        <source>Nhóm cài đặt</source>
        <translation>Settings group</translation>
    </message>
    <message>
        <source>Ngưỡng</source>
        <translation>Thresholds</translation>
    </message>
    <message>
        <source>Mức vàng</source>
        <translation>Yellow level</translation>
    </message>
    <message>
        <source>Mức đỏ</source>
        <translation>Red level</translation>
    </message>
    <message>
        <source>Hiện tại %1</source>
        <translation>Now %1</translation>
    </message>
    <message>
        <source>Máy có %1 nhân. Đây là tải trung bình, không phải phần trăm CPU.</source>
        <translation type="vanished">This computer has %1 cores. This is the load average, not a CPU percentage.</translation>
    </message>
    <message>
        <source>Ngưỡng cảnh báo</source>
        <translation>Warning thresholds</translation>
    </message>
    <message>
        <source>Vạch đậm là mức hiện tại của máy. Chỉnh mức vàng và đỏ bằng nút bên phải.</source>
        <translation>The bold mark is the computer&apos;s current level. Adjust the yellow and red levels with the buttons on the right.</translation>
    </message>
    <message>
        <source>Coi là rảnh sau</source>
        <translation>Count as idle after</translation>
    </message>
    <message>
        <source>App dùng ít CPU và không ở phía trước đủ lâu sẽ được gợi ý đóng. Phiên agent chỉ được gợi ý xem lại.</source>
        <translation>Apps that use little CPU and stay out of the foreground this long are suggested for closing. Agent sessions are only suggested for review.</translation>
    </message>
    <message>
        <source>%1 phút</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>Khôi phục ngưỡng mặc định theo cấu hình máy này.</source>
        <translation>Restore the default thresholds for this computer&apos;s configuration.</translation>
    </message>
    <message>
        <source>Khôi phục mặc định</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>Tìm hoặc ra lệnh</source>
        <translation>Search or run a command</translation>
    </message>
    <message>
        <source>Mở bảng lệnh</source>
        <translation>Open the command palette</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>RAM</translation>
    </message>
    <message>
        <source>Phiên AI</source>
        <translation>AI sessions</translation>
    </message>
    <message>
        <source>Đang mở</source>
        <translation>Open now</translation>
    </message>
    <message>
        <source>Swap · lịch sử gần đây</source>
        <translation>Swap · recent history</translation>
    </message>
    <message>
        <source>Dùng nhiều RAM nhất</source>
        <translation>Using the most RAM</translation>
    </message>
    <message>
        <source>Không đóng từ đây</source>
        <translation>Can&apos;t be closed from here</translation>
    </message>
    <message>
        <source>Đóng %1… (sẽ hỏi lại)</source>
        <translation>Close %1… (asks first)</translation>
    </message>
    <message>
        <source>Đóng %1</source>
        <translation>Close %1</translation>
    </message>
    <message>
        <source>Mở %1</source>
        <translation>Open %1</translation>
    </message>
    <message>
        <source>Thoát %1</source>
        <translation>Quit %1</translation>
    </message>
    <message>
        <source>Không chạy được %1.</source>
        <translation>Could not run %1.</translation>
    </message>
    <message>
        <source>Quá %1 giây chưa xong nên đã dừng lệnh.</source>
        <translation>Not finished after %1 seconds, so the command was stopped.</translation>
    </message>
    <message>
        <source>Sao lưu: %1</source>
        <translation>Backup: %1</translation>
    </message>
    <message>
        <source>Không tìm thấy tolvane-mcp tại %1. Không cài được.</source>
        <translation>tolvane-mcp not found at %1. Cannot install.</translation>
    </message>
    <message>
        <source>Cài MCP</source>
        <translation>Install MCP</translation>
    </message>
    <message>
        <source>Gỡ MCP</source>
        <translation>Remove MCP</translation>
    </message>
    <message>
        <source>Xong</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Lỗi</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Xong.</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>Lỗi:</source>
        <translation>Error:</translation>
    </message>
    <message>
        <source>Cần mở lại %1 để nhận thay đổi.</source>
        <translation>Reopen %1 to pick up the change.</translation>
    </message>
    <message>
        <source>Cài Tolvane vào %1?</source>
        <translation>Install Tolvane in %1?</translation>
    </message>
    <message>
        <source>Gỡ Tolvane khỏi %1?</source>
        <translation>Remove Tolvane from %1?</translation>
    </message>
    <message>
        <source>Tolvane sẽ chạy lệnh chính thức của client:</source>
        <translation>Tolvane will run the client&apos;s own command:</translation>
    </message>
    <message>
        <source>Tệp cũ được sao lưu thành %1.bak-tolvane-&lt;giờ&gt; trong cùng thư mục. Phần khác của tệp giữ nguyên.</source>
        <translation>The old file is backed up as %1.bak-tolvane-&lt;time&gt; in the same folder. The rest of the file stays as it is.</translation>
    </message>
    <message>
        <source>Thêm vào %1:</source>
        <translation>Add to %1:</translation>
    </message>
    <message>
        <source>Chỉ xoá mục &quot;tolvane&quot; trong %1.</source>
        <translation>Only the &quot;tolvane&quot; entry in %1 is removed.</translation>
    </message>
    <message>
        <source>Đã kết nối · %1</source>
        <translation>Connected · %1</translation>
    </message>
    <message>
        <source>Đã cài</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>Chưa cài</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>Client agent trên máy này</source>
        <translation>Agent clients on this computer</translation>
    </message>
    <message>
        <source>Cài: thêm Tolvane vào cấu hình MCP của client (hỏi trước, có sao lưu, ghi Nhật ký). Gỡ: chỉ xoá mục tolvane.</source>
        <translation>Install: adds Tolvane to the client&apos;s MCP configuration (asks first, keeps a backup, writes to the Log). Remove: deletes only the tolvane entry.</translation>
    </message>
    <message>
        <source>Chưa thấy client agent nào trên máy này.</source>
        <translation>No agent client found on this computer.</translation>
    </message>
    <message>
        <source>Không tìm thấy lệnh %1 trên máy này. Chạy lệnh sau trong terminal để cài:</source>
        <translation>The %1 command wasn&apos;t found on this computer. To install, run this in a terminal:</translation>
    </message>
    <message>
        <source>Không tìm thấy lệnh %1 trên máy này. Chạy lệnh sau trong terminal để gỡ:</source>
        <translation>The %1 command wasn&apos;t found on this computer. To remove, run this in a terminal:</translation>
    </message>
    <message>
        <source>Client khác: đoạn cấu hình để chép tay</source>
        <translation>Other clients: configuration snippets to copy by hand</translation>
    </message>
    <message>
        <source>Codex: ~/.codex/config.toml</source>
        <translation>Codex: ~/.codex/config.toml</translation>
    </message>
    <message>
        <source>Cursor: ~/.cursor/mcp.json. Gemini CLI: ~/.gemini/settings.json. Antigravity: ~/.gemini/config/mcp_config.json. Claude Desktop: ~/.config/Claude/claude_desktop_config.json</source>
        <translation>Cursor: ~/.cursor/mcp.json. Gemini CLI: ~/.gemini/settings.json. Antigravity: ~/.gemini/config/mcp_config.json. Claude Desktop: ~/.config/Claude/claude_desktop_config.json</translation>
    </message>
    <message>
        <source>Cài</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Gỡ</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Chép</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Không đọc được cấu hình. App không ghi vào tệp này.</source>
        <translation>Could not read the configuration. The app does not write to this file.</translation>
    </message>
    <message>
        <source>Ước tính còn chỗ cho hơn 9 phiên agent nữa</source>
        <translation>Estimated room for more than 9 additional agent sessions</translation>
    </message>
    <message>
        <source>Ổ thể rắn (SSD)</source>
        <translation>Solid-state (SSD)</translation>
    </message>
    <message>
        <source>Ổ đĩa quay (HDD)</source>
        <translation>Spinning disk (HDD)</translation>
    </message>
    <message>
        <source>không phải tệp chạy được</source>
        <translation>not an executable file</translation>
    </message>
    <message>
        <source>không có tệp này</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>không chạy được %1</source>
        <translation>could not run %1</translation>
    </message>
    <message>
        <source>Viết code thoải mái trên máy ít RAM</source>
        <translation>Coding at ease on a machine with little RAM</translation>
    </message>
    <message>
        <source>Theo dõi tài nguyên và gợi ý giảm tải khi chạy agent, Docker, bản build trên Linux.</source>
        <translation>Watches resources and suggests how to lighten the load while running agents, Docker and builds on Linux.</translation>
    </message>
    <message>
        <source>Biểu tượng nằm ở khay hệ thống</source>
        <translation>The icon sits in the system tray</translation>
    </message>
    <message>
        <source>Vòng tròn nhỏ ở khay hệ thống, thường ở một góc màn hình. Bấm vào vòng tròn, chọn &quot;Mở Tolvane&quot; để mở cửa sổ này. Desktop không có khay hệ thống: mở Tolvane từ menu ứng dụng, cửa sổ này sẽ hiện lại.</source>
        <translation>A small ring in the system tray, usually in a corner of the screen. Click the ring and choose &quot;Open Tolvane&quot; to open this window. On a desktop without a system tray, start Tolvane from the applications menu and this window comes back.</translation>
    </message>
    <message>
        <source>Trợ lý cho người viết code trên máy Linux ít RAM. Theo dõi RAM, swap, CPU, ổ đĩa và giúp tắt app đang chiếm tài nguyên.</source>
        <translation>An assistant for people who code on a Linux machine with little RAM. Watches RAM, swap, CPU and disk, and helps close apps that hog resources.</translation>
    </message>
    <message numerus="yes">
        <source>Ước tính còn chỗ cho khoảng %n phiên agent nữa</source>
        <translation>
            <numerusform>Estimated room for about %n more agent session</numerusform>
            <numerusform>Estimated room for about %n more agent sessions</numerusform>
        </translation>
    </message>
    <message>
        <source>Chưa có mục phù hợp tiêu chí gợi ý.</source>
        <translation>Nothing meets the suggestion criteria yet.</translation>
    </message>
    <message>
        <source>Không có app hay tiến trình nào khác dùng từ 50 MB.</source>
        <translation>No other app or process uses 50 MB or more.</translation>
    </message>
    <message>
        <source>Không có mục nào cần đóng lúc này.</source>
        <translation>Nothing to close right now.</translation>
    </message>
    <message numerus="yes">
        <source>và %n tiến trình nhỏ hơn</source>
        <translation>
            <numerusform>and %n smaller process</numerusform>
            <numerusform>and %n smaller processes</numerusform>
        </translation>
    </message>
    <message>
        <source>Không tìm thấy mục tự khởi động hay dịch vụ nào.</source>
        <translation>No startup items or services found.</translation>
    </message>
    <message>
        <source>%1 dành riêng cho quản trị hệ thống, không tính vào đã dùng hay còn trống.</source>
        <translation>%1 reserved for the system administrator, counted as neither used nor free.</translation>
    </message>
    <message>
        <source>Chưa đo</source>
        <translation>Not measured yet</translation>
    </message>
    <message>
        <source>Tiến trình này đã kết thúc.</source>
        <translation>This process has ended.</translation>
    </message>
    <message>
        <source>Không có tiến trình nào khớp “%1”.</source>
        <translation>No process matches “%1”.</translation>
    </message>
    <message>
        <source>Không có tiến trình nào.</source>
        <translation>No processes.</translation>
    </message>
    <message>
        <source>%1 (PID %2)</source>
        <translation>%1 (PID %2)</translation>
    </message>
    <message>
        <source>PID %1</source>
        <translation>PID %1</translation>
    </message>
    <message numerus="yes">
        <source>PID %1 · %n tiến trình</source>
        <translation>
            <numerusform>PID %1 · %n process</numerusform>
            <numerusform>PID %1 · %n processes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mục bị bỏ qua</source>
        <translation>
            <numerusform>%n skipped</numerusform>
            <numerusform>%n skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mục đã chọn không hiện trong bảng</source>
        <translation>
            <numerusform>%n selected item not shown in the table</numerusform>
            <numerusform>%n selected items not shown in the table</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mục đang ẩn theo tìm kiếm</source>
        <translation>
            <numerusform>%n hidden by the search</numerusform>
            <numerusform>%n hidden by the search</numerusform>
        </translation>
    </message>
    <message>
        <source>Đã chọn %1 · %2</source>
        <translation>Selected %1 · %2</translation>
    </message>
    <message numerus="yes">
        <source>Đã chọn %n tiến trình · %1: %2</source>
        <translation>
            <numerusform>%n process selected · %1: %2</numerusform>
            <numerusform>%n processes selected · %1: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n phiên</source>
        <translation>
            <numerusform>%n session</numerusform>
            <numerusform>%n sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n phiên Claude Code · %1</source>
        <translation>
            <numerusform>%n Claude Code session · %1</numerusform>
            <numerusform>%n Claude Code sessions · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n tiến trình</source>
        <translation>
            <numerusform>%n process</numerusform>
            <numerusform>%n processes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 · %n phiên</source>
        <translation>
            <numerusform>%1 · %n session</numerusform>
            <numerusform>%1 · %n sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Đang mở %n phiên agent</source>
        <translation>
            <numerusform>%n agent session open</numerusform>
            <numerusform>%n agent sessions open</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>CPU %1 trên %n nhân</source>
        <translation>
            <numerusform>CPU %1 on %n core</numerusform>
            <numerusform>CPU %1 on %n cores</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dừng %n mục?</source>
        <translation>
            <numerusform>Stop %n item?</numerusform>
            <numerusform>Stop %n items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Thoát %n mục?</source>
        <translation>
            <numerusform>Quit %n item?</numerusform>
            <numerusform>Quit %n items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Swap %1, tải %2 trên %n nhân. Tắt bớt app rảnh để máy nhẹ lại.</source>
        <translation>
            <numerusform>Swap %1, load %2 on %n core. Close some idle apps to lighten the load.</numerusform>
            <numerusform>Swap %1, load %2 on %n cores. Close some idle apps to lighten the load.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mục</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n nhân: %1 hiệu năng, %2 tiết kiệm</source>
        <translation>
            <numerusform>%n core: %1 performance, %2 efficiency</numerusform>
            <numerusform>%n cores: %1 performance, %2 efficiency</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n nhân</source>
        <translation>
            <numerusform>%n core</numerusform>
            <numerusform>%n cores</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n nhân GPU</source>
        <translation>
            <numerusform>%n GPU core</numerusform>
            <numerusform>%n GPU cores</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n lần sạc</source>
        <translation>
            <numerusform>%n cycle</numerusform>
            <numerusform>%n cycles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Còn chỗ cho khoảng %n phiên agent nữa.</source>
        <translation>
            <numerusform>Room for about %n more agent session.</numerusform>
            <numerusform>Room for about %n more agent sessions.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 và %n app khác</source>
        <translation>
            <numerusform>%1 and %n other app</numerusform>
            <numerusform>%1 and %n other apps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mục ít hoạt động đang giữ khoảng %1</source>
        <translation>
            <numerusform>%n little-used item holding about %1</numerusform>
            <numerusform>%n little-used items holding about %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n phiên Claude Code đã mở hơn 1 ngày</source>
        <translation>
            <numerusform>%n Claude Code session open for over a day</numerusform>
            <numerusform>%n Claude Code sessions open for over a day</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Chúng giữ khoảng %1. Mở lâu không có nghĩa là đã xong. Hãy kiểm tra và kết thúc phiên tại nơi bạn mở nó. Đang mở %n phiên; ngưỡng vàng là %2.</source>
        <translation>
            <numerusform>They hold about %1. Open for long does not mean finished. Check them and end each session where you opened it. %n session open; the yellow threshold is %2.</numerusform>
            <numerusform>They hold about %1. Open for long does not mean finished. Check them and end each session where you opened it. %n sessions open; the yellow threshold is %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Đang mở %n phiên Claude Code, giữ khoảng %1</source>
        <translation>
            <numerusform>%n Claude Code session open, holding about %1</numerusform>
            <numerusform>%n Claude Code sessions open, holding about %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>CPU đang tải %1 trên %n nhân.</source>
        <translation>
            <numerusform>CPU load is %1 on %n core.</numerusform>
            <numerusform>CPU load is %1 on %n cores.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n phiên Claude Code đang mở</source>
        <translation>
            <numerusform>%n Claude Code session open</numerusform>
            <numerusform>%n Claude Code sessions open</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cổng đang mở</source>
        <translation>
            <numerusform>%n port open</numerusform>
            <numerusform>%n ports open</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dừng %n mồ côi…</source>
        <translation>
            <numerusform>Stop %n orphan…</numerusform>
            <numerusform>Stop %n orphans…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dừng %n mồ côi của %1…</source>
        <translation>
            <numerusform>Stop %n orphan of %1…</numerusform>
            <numerusform>Stop %n orphans of %1…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Dừng %n mục…</source>
        <translation>
            <numerusform>Stop %n item…</numerusform>
            <numerusform>Stop %n items…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Đã chọn %n tiến trình · %1</source>
        <translation type="vanished">
            <numerusform>%n process selected · %1</numerusform>
            <numerusform>%n processes selected · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Thoát %n tiến trình…</source>
        <translation>
            <numerusform>Quit %n process…</numerusform>
            <numerusform>Quit %n processes…</numerusform>
        </translation>
    </message>
    <message>
        <source>Không mở được thư mục: máy chưa có trình quản lý tệp hoặc ứng dụng mở thư mục.</source>
        <translation>Could not open the folder: no file manager or folder handler is installed.</translation>
    </message>
    <message>
        <source>Không có app nào đáng đóng lúc này.</source>
        <translation>No app is worth closing right now.</translation>
    </message>
    <message>
        <source>Còn chỗ cho hơn %1 phiên agent nữa.</source>
        <translation>Room for more than %1 more agent sessions.</translation>
    </message>
    <message numerus="yes">
        <source>Tải CPU 5 phút là %1, máy có %n nhân.</source>
        <translation>
            <numerusform>The 5-minute CPU load is %1 on %n core.</numerusform>
            <numerusform>The 5-minute CPU load is %1 on %n cores.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Đang mở %n phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn mở nó.</source>
        <translation>
            <numerusform>%n Claude Code session is open. Check it and end it where you opened it if it is finished.</numerusform>
            <numerusform>%n Claude Code sessions are open. Check them and end finished sessions where you opened them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n agent</source>
        <translation>
            <numerusform>%n agent</numerusform>
            <numerusform>%n agents</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %1 giữ chỗ %2, còn %n phút</source>
        <translation>
            <numerusform>; %1 holds the %2 slot, %n minute left</numerusform>
            <numerusform>; %1 holds the %2 slot, %n minutes left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Máy có %n nhân. Đây là tải trung bình, không phải phần trăm CPU.</source>
        <translation>
            <numerusform>This computer has %n core. This is the load average, not a CPU percentage.</numerusform>
            <numerusform>This computer has %n cores. This is the load average, not a CPU percentage.</numerusform>
        </translation>
    </message>
    <message>
        <source>Lưu 7 ngày gần nhất, tối đa 100 thông báo, chỉ trên máy này. Thông báo chưa đọc và chưa kết thúc mới nhất cũng hiện ở đầu bảng mở từ khay hệ thống.</source>
        <translation>Keeps the last 7 days, at most 100 notifications, on this machine only. The newest unread notification that has not ended also shows at the top of the tray panel.</translation>
    </message>
    <message>
        <source>Áp cho cửa sổ chính và bảng mở từ khay hệ thống</source>
        <translation>Applies to the main window and the tray panel</translation>
    </message>
    <message>
        <source>Biểu tượng ở khay hệ thống</source>
        <translation>Tray icon</translation>
    </message>
    <message>
        <source>Chọn cách biểu tượng hiện ở khay hệ thống.</source>
        <translation>Choose what the tray icon shows.</translation>
    </message>
    <message>
        <source>Tốt</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>Quá nóng</source>
        <translation>Overheated</translation>
    </message>
    <message>
        <source>Nóng</source>
        <translation>Hot</translation>
    </message>
    <message>
        <source>Hơi ấm</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>Hơi mát</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>Quá lạnh</source>
        <translation>Too cold</translation>
    </message>
    <message>
        <source>Hỏng</source>
        <translation>Dead</translation>
    </message>
    <message>
        <source>Quá áp</source>
        <translation>Over voltage</translation>
    </message>
    <message>
        <source>Quá dòng</source>
        <translation>Over current</translation>
    </message>
    <message>
        <source>Lỗi không rõ</source>
        <translation>Unspecified failure</translation>
    </message>
    <message>
        <source>Cần hiệu chỉnh</source>
        <translation>Needs calibration</translation>
    </message>
    <message>
        <source>Sạc bị ngắt vì quá giờ</source>
        <translation>Charging stopped by a timer</translation>
    </message>
    <message>
        <source>Không có pin</source>
        <translation>No battery</translation>
    </message>
    <message>
        <source>Cổng: %1</source>
        <translation>Ports: %1</translation>
    </message>
</context>
<context>
    <name>TolvaneCore</name>
    <message>
        <source>%1 giây</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 phút</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 giờ</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 ngày</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1 ngày %2 giờ</source>
        <translation>%1 d %2 h</translation>
    </message>
    <message>
        <source>Dọn bằng ccache -C.</source>
        <translation>Clear with ccache -C.</translation>
    </message>
    <message>
        <source>Cache gói npm; có thể cần tải lại khi cài gói.</source>
        <translation>npm package cache; packages may need downloading again on install.</translation>
    </message>
    <message>
        <source>Dọn bằng pip cache purge.</source>
        <translation>Clear with pip cache purge.</translation>
    </message>
    <message>
        <source>Dọn bằng uv cache clean.</source>
        <translation>Clear with uv cache clean.</translation>
    </message>
    <message>
        <source>Dọn bằng brew cleanup.</source>
        <translation>Clear with brew cleanup.</translation>
    </message>
    <message>
        <source>Gradle tải lại khi build.</source>
        <translation>Gradle downloads it again when building.</translation>
    </message>
    <message>
        <source>Tạo lại khi dùng Codex.</source>
        <translation>Recreated when you use Codex.</translation>
    </message>
    <message>
        <source>Tải lại khi dùng Codex.</source>
        <translation>Downloaded again when you use Codex.</translation>
    </message>
    <message>
        <source>Trình duyệt Playwright</source>
        <translation>Playwright browsers</translation>
    </message>
    <message>
        <source>Tải lại bằng playwright install.</source>
        <translation>Download again with playwright install.</translation>
    </message>
    <message>
        <source>Trình duyệt Puppeteer</source>
        <translation>Puppeteer browsers</translation>
    </message>
    <message>
        <source>Tải lại khi chạy Puppeteer.</source>
        <translation>Downloaded again when Puppeteer runs.</translation>
    </message>
    <message>
        <source>Tải lại khi build app Electron.</source>
        <translation>Downloaded again when building an Electron app.</translation>
    </message>
    <message>
        <source>Dữ liệu Docker</source>
        <translation>Docker data</translation>
    </message>
    <message>
        <source>Có thể chứa database, volume. Xem bằng docker system df.</source>
        <translation>May hold databases and volumes. Inspect with docker system df.</translation>
    </message>
    <message>
        <source>Cargo tải lại khi build.</source>
        <translation>Cargo downloads it again when building.</translation>
    </message>
    <message>
        <source>Dọn bằng go clean -cache.</source>
        <translation>Clear with go clean -cache.</translation>
    </message>
    <message>
        <source>Dữ liệu Flatpak</source>
        <translation>Flatpak data</translation>
    </message>
    <message>
        <source>Gồm runtime và ứng dụng Flatpak dùng chung. Dọn bằng flatpak uninstall --unused.</source>
        <translation>Shared Flatpak runtimes and apps. Clear with flatpak uninstall --unused.</translation>
    </message>
    <message>
        <source>Dọn bằng yarn cache clean.</source>
        <translation>Clear with yarn cache clean.</translation>
    </message>
    <message>
        <source>Model AI. Tải lại lâu.</source>
        <translation>AI models. Slow to download again.</translation>
    </message>
    <message>
        <source>Có thể còn dùng để build.</source>
        <translation>May still be needed for builds.</translation>
    </message>
    <message>
        <source>Android (emulator, cấu hình)</source>
        <translation>Android (emulators, settings)</translation>
    </message>
    <message>
        <source>Chứa máy ảo emulator.</source>
        <translation>Holds the emulator virtual machines.</translation>
    </message>
    <message>
        <source>App Claude: máy ảo</source>
        <translation>Claude app: virtual machine</translation>
    </message>
    <message>
        <source>Của app Claude. Không xoá từ ngoài.</source>
        <translation>Belongs to the Claude app. Do not delete it from outside.</translation>
    </message>
    <message>
        <source>Dữ liệu Zalo</source>
        <translation>Zalo data</translation>
    </message>
    <message>
        <source>Dọn trong app Zalo.</source>
        <translation>Clear it inside the Zalo app.</translation>
    </message>
    <message>
        <source>Dữ liệu WeChat</source>
        <translation>WeChat data</translation>
    </message>
    <message>
        <source>Dọn trong app WeChat.</source>
        <translation>Clear it inside the WeChat app.</translation>
    </message>
    <message>
        <source>Tải về</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Xem và xoá bằng trình quản lý tệp.</source>
        <translation>Review and delete with the file manager.</translation>
    </message>
    <message>
        <source>Agent dòng lệnh</source>
        <translation>Command-line agents</translation>
    </message>
    <message>
        <source>App AI</source>
        <translation>AI apps</translation>
    </message>
    <message>
        <source>IDE có AI</source>
        <translation>AI IDEs</translation>
    </message>
    <message>
        <source>Claude: máy ảo Cowork</source>
        <translation>Claude: Cowork virtual machine</translation>
    </message>
    <message>
        <source>Không gồm %1 (%2), xem ở Agent dòng lệnh.</source>
        <translation>Excludes %1 (%2), see Command-line agents.</translation>
    </message>
    <message>
        <source>Máy ảo Cowork của app Claude, đã chạy %1. Thoát app Claude (Ctrl+Q) khi không dùng Cowork để trả RAM.</source>
        <translation>The Claude app&apos;s Cowork virtual machine, running for %1. Quit the Claude app (Ctrl+Q) when you are not using Cowork to give the RAM back.</translation>
    </message>
    <message>
        <source>Dịch vụ nền</source>
        <translation>Background services</translation>
    </message>
    <message>
        <source>Mồ côi</source>
        <translation>Orphaned</translation>
    </message>
    <message>
        <source>Mồ côi của %1</source>
        <translation>Orphaned from %1</translation>
    </message>
    <message>
        <source>phiên %1 ở dự án %2</source>
        <translation>session %1 in project %2</translation>
    </message>
    <message>
        <source>phiên %1</source>
        <translation>session %1</translation>
    </message>
    <message>
        <source>Mồ côi của %1.</source>
        <translation>Orphaned from %1.</translation>
    </message>
    <message>
        <source>Mồ côi của %1, kết thúc %2 trước.</source>
        <translation>Orphaned from %1, which ended %2 ago.</translation>
    </message>
    <message>
        <source>App Claude</source>
        <translation>Claude app</translation>
    </message>
    <message>
        <source>Máy ảo Claude</source>
        <translation>Claude virtual machine</translation>
    </message>
    <message>
        <source>Biên dịch</source>
        <translation>Builds</translation>
    </message>
    <message>
        <source>Máy ảo Docker</source>
        <translation>Docker virtual machine</translation>
    </message>
    <message>
        <source>Máy ảo khác</source>
        <translation>Other virtual machines</translation>
    </message>
    <message>
        <source>Hệ thống</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Tiến trình gốc của hệ thống.</source>
        <translation>The system&apos;s root process.</translation>
    </message>
    <message>
        <source>Chính app này.</source>
        <translation>This app itself.</translation>
    </message>
    <message>
        <source>Dừng loginwindow sẽ đăng xuất. Mọi app mất việc chưa lưu.</source>
        <translation>Stopping loginwindow logs you out. Every app loses unsaved work.</translation>
    </message>
    <message>
        <source>Một phần của hệ thống. Dừng có thể làm máy lỗi.</source>
        <translation>Part of the system. Stopping it may break the machine.</translation>
    </message>
    <message>
        <source>App Claude được bảo vệ để tránh ngắt công việc bên trong. Hãy quản lý phiên tại nơi bạn mở nó.</source>
        <translation>The Claude app is protected so the work inside it is not cut off. Manage its sessions where you opened them.</translation>
    </message>
    <message>
        <source>Phiên Claude Code được bảo vệ. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.</source>
        <translation>Claude Code sessions are protected. End a session in the terminal or app where you opened it.</translation>
    </message>
    <message>
        <source>Không rõ thư mục</source>
        <translation>Unknown folder</translation>
    </message>
    <message>
        <source> Gửi tín hiệu dừng nhẹ.</source>
        <translation> Sends a gentle stop signal.</translation>
    </message>
    <message>
        <source>Tắt mọi máy Simulator đang bật. Dữ liệu trong máy ảo vẫn giữ.</source>
        <translation>Shuts down every running Simulator device. Data in the devices is kept.</translation>
    </message>
    <message>
        <source>Lần build sau tự khởi động lại.</source>
        <translation>Starts again with the next build.</translation>
    </message>
    <message>
        <source>Máy Android ảo sẽ tắt.</source>
        <translation>The Android virtual device shuts down.</translation>
    </message>
    <message>
        <source>%1 tiến trình. App có thể hỏi lưu trước khi đóng.</source>
        <translation type="vanished">%1 processes. The app may ask to save before it closes.</translation>
    </message>
    <message>
        <source>%1 bản app đang chạy, %2 tiến trình. App có thể hỏi lưu trước khi đóng.</source>
        <translation>%1 app instances running, %2 processes. The app may ask to save before it closes.</translation>
    </message>
    <message>
        <source>Gồm cả máy ảo Docker. Container đang chạy sẽ dừng.</source>
        <translation>Includes the Docker virtual machine. Running containers will stop.</translation>
    </message>
    <message>
        <source>Finder là một phần của macOS.</source>
        <translation>Finder is part of macOS.</translation>
    </message>
    <message>
        <source>Dock là một phần của macOS.</source>
        <translation>The Dock is part of macOS.</translation>
    </message>
    <message>
        <source>Một phần của macOS.</source>
        <translation>Part of macOS.</translation>
    </message>
    <message>
        <source>, cổng %1</source>
        <translation>, port %1</translation>
    </message>
    <message>
        <source>Mồ côi: người chạy đã thoát nhưng tiến trình vẫn chạy.</source>
        <translation>Orphaned: whatever started it has exited but the process still runs.</translation>
    </message>
    <message>
        <source>Chạy từ %1.</source>
        <translation>Running from %1.</translation>
    </message>
    <message>
        <source>%1 tiến trình mồ côi của %2</source>
        <translation type="vanished">%1 orphaned processes from %2</translation>
    </message>
    <message>
        <source>Kiểm tra %1 phiên Claude Code ít hoạt động</source>
        <translation type="vanished">Check %1 idle Claude Code sessions</translation>
    </message>
    <message>
        <source>Ít dùng CPU trên %1; có thể đang chờ phản hồi. Nếu đã xong, kết thúc tại nơi bạn mở phiên.</source>
        <translation>Little CPU use for over %1; it may be waiting for a reply. If it is done, end it where you opened the session.</translation>
    </message>
    <message>
        <source>Tắt %1</source>
        <translation>Stop %1</translation>
    </message>
    <message>
        <source>Ít dùng CPU trong %1. Hãy kiểm tra trước khi đóng.</source>
        <translation>Little CPU use for %1. Check it before closing.</translation>
    </message>
    <message>
        <source>%1 tăng %2 mỗi 10 phút</source>
        <translation>%1 grows %2 every 10 minutes</translation>
    </message>
    <message>
        <source>%1 chiếm %2</source>
        <translation>%1 takes %2</translation>
    </message>
    <message>
        <source>Gõ /exit rồi mở lại bằng claude -c để trả RAM. /clear không trả RAM. App không tự làm.</source>
        <translation>Type /exit, then reopen with claude -c to give the RAM back. /clear does not free RAM. The app does not do this for you.</translation>
    </message>
    <message>
        <source>Thoát phiên rồi mở lại để trả RAM. App không tự làm.</source>
        <translation>Quit the session and reopen it to give the RAM back. The app does not do this for you.</translation>
    </message>
    <message>
        <source>Build, biên dịch</source>
        <translation>Builds, compilers</translation>
    </message>
    <message>
        <source>Trình duyệt</source>
        <translation>Browsers</translation>
    </message>
    <message>
        <source>Chat, họp</source>
        <translation>Chat, meetings</translation>
    </message>
    <message>
        <source>Đồng bộ đám mây</source>
        <translation>Cloud sync</translation>
    </message>
    <message>
        <source>IDE, AI khác</source>
        <translation>IDEs, other AI</translation>
    </message>
    <message>
        <source>App khác</source>
        <translation>Other apps</translation>
    </message>
    <message>
        <source>Máy đang mượt</source>
        <translation>Running smoothly</translation>
    </message>
    <message>
        <source>Máy hơi nặng</source>
        <translation>Somewhat loaded</translation>
    </message>
    <message>
        <source>Máy đang chậm</source>
        <translation>Running slow</translation>
    </message>
    <message>
        <source>Máy đang quá tải</source>
        <translation>Overloaded</translation>
    </message>
    <message>
        <source>Cảnh báo</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Nguy hiểm</source>
        <translation>Critical</translation>
    </message>
    <message>
        <source>Bình thường</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Áp lực bộ nhớ</source>
        <translation>Memory pressure</translation>
    </message>
    <message>
        <source>Ổ đĩa</source>
        <translation>Disk</translation>
    </message>
    <message>
        <source>Tải CPU</source>
        <translation>CPU load</translation>
    </message>
    <message>
        <source>Phiên Claude Code</source>
        <translation>Claude Code sessions</translation>
    </message>
    <message>
        <source>Máy chậm</source>
        <translation>Machine slow</translation>
    </message>
    <message>
        <source>Không ghi được %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>Không ghi được tệp %1. Tệp cũ vẫn giữ nguyên.</source>
        <translation>Could not write the file %1. The old file is unchanged.</translation>
    </message>
    <message>
        <source>Tệp %1 vừa bị chương trình khác sửa. Không ghi gì; hãy thử lại.</source>
        <translation>Another program just changed %1. Nothing was written; try again.</translation>
    </message>
    <message>
        <source>Tệp cấu hình hỏng hoặc không phải JSON thường. Không ghi gì.</source>
        <translation>The configuration file is damaged or not plain JSON. Nothing was written.</translation>
    </message>
    <message>
        <source>Mục mcpServers trong tệp có dạng lạ. Không ghi gì.</source>
        <translation>The file&apos;s mcpServers entry has an unexpected shape. Nothing was written.</translation>
    </message>
    <message>
        <source>Đã có mục tolvane. Không ghi gì.</source>
        <translation>A tolvane entry already exists. Nothing was written.</translation>
    </message>
    <message>
        <source>Không thấy mục tolvane. Không ghi gì.</source>
        <translation>No tolvane entry found. Nothing was written.</translation>
    </message>
    <message>
        <source>Kiểm lại sau khi sửa không khớp. Không ghi gì.</source>
        <translation>The check after the edit did not match. Nothing was written.</translation>
    </message>
    <message>
        <source>Gửi tín hiệu dừng nhẹ (SIGTERM).</source>
        <translation>Sends a gentle stop signal (SIGTERM).</translation>
    </message>
    <message>
        <source>ổ đĩa đã hết chỗ trống</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>đã hết hạn mức dung lượng</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>ổ chỉ cho đọc</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>không có quyền</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>chỗ của tệp đang là một thư mục</source>
        <translation>a folder stands where a file belongs</translation>
    </message>
    <message>
        <source>chỗ của thư mục đang là một tệp</source>
        <translation>a file stands where a folder belongs</translation>
    </message>
    <message>
        <source>chỗ của tệp đang là một liên kết tượng trưng</source>
        <translation>a symbolic link stands where a file belongs</translation>
    </message>
    <message>
        <source>đã có tệp cùng tên</source>
        <translation>a file of that name already exists</translation>
    </message>
    <message>
        <source>không có tệp hoặc thư mục này</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>tên quá dài</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>tệp đang được dùng</source>
        <translation>the file is in use</translation>
    </message>
    <message>
        <source>lỗi đọc ghi ổ đĩa</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>mở quá nhiều tệp</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>hết bộ nhớ</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>lỗi hệ thống %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>build Xcode</source>
        <translation>Xcode build</translation>
    </message>
    <message>
        <source>build Swift</source>
        <translation>Swift build</translation>
    </message>
    <message>
        <source>build Gradle</source>
        <translation>Gradle build</translation>
    </message>
    <message>
        <source>máy giả lập</source>
        <translation>emulator</translation>
    </message>
    <message>
        <source>Docker</source>
        <translation>Docker</translation>
    </message>
    <message>
        <source>build npm</source>
        <translation>npm build</translation>
    </message>
    <message>
        <source>chạy test</source>
        <translation>test run</translation>
    </message>
    <message>
        <source>việc khác</source>
        <translation>other job</translation>
    </message>
    <message numerus="yes">
        <source>%n tiến trình. App có thể hỏi lưu trước khi đóng.</source>
        <translation>
            <numerusform>%n process. The app may ask to save before it closes.</numerusform>
            <numerusform>%n processes. The app may ask to save before it closes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n tiến trình mồ côi của %1</source>
        <translation>
            <numerusform>%n orphaned process from %1</numerusform>
            <numerusform>%n orphaned processes from %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Kiểm tra %n phiên Claude Code ít hoạt động</source>
        <translation>
            <numerusform>Check %n idle Claude Code session</numerusform>
            <numerusform>Check %n idle Claude Code sessions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolvane::AgentAccessSettings</name>
    <message>
        <source>Chưa có agent nào đăng ký.</source>
        <translation type="vanished">No agent has registered yet.</translation>
    </message>
    <message>
        <source>%1 agent</source>
        <translation type="vanished">%1 agents</translation>
    </message>
    <message>
        <source>; %1 giữ chỗ %2, còn %3 phút</source>
        <translation type="vanished">; %1 holds the %2 slot, %3 minutes left</translation>
    </message>
    <message>
        <source>; %1 đang chờ</source>
        <translation type="vanished">; %1 waiting</translation>
    </message>
    <message>
        <source>Quyền</source>
        <translation type="vanished">Access</translation>
    </message>
    <message>
        <source>Quyền của agent</source>
        <translation type="vanished">Agent access</translation>
    </message>
    <message>
        <source>Agent đọc trạng thái máy và phối hợp với nhau qua MCP. Không tool nào tắt tiến trình hay xoá tệp.</source>
        <translation type="vanished">Agents read the machine&apos;s state and coordinate with each other over MCP. No tool stops a process or deletes a file.</translation>
    </message>
    <message>
        <source>Bản này chưa có việc tự làm nào: mức này hiện giống &quot;Đọc + phối hợp&quot;.</source>
        <translation type="vanished">This version does nothing on its own yet: this level currently works like &quot;Read + coordinate&quot;.</translation>
    </message>
    <message>
        <source>Agent tự dừng mồ côi của chính phiên</source>
        <translation type="vanished">Agents stop their own session&apos;s orphans</translation>
    </message>
    <message>
        <source>Chưa hỗ trợ. Bạn có thể tự chọn dừng tại trang Dev server; app sẽ hỏi xác nhận.</source>
        <translation type="vanished">Not supported yet. You can choose to stop them on the Dev servers page; the app asks you to confirm.</translation>
    </message>
    <message>
        <source>Sắp có</source>
        <translation type="vanished">Coming soon</translation>
    </message>
    <message>
        <source>Hoạt động</source>
        <translation type="vanished">Activity</translation>
    </message>
    <message>
        <source>Đang kết nối</source>
        <translation type="vanished">Connected</translation>
    </message>
    <message>
        <source>Chỉ đọc</source>
        <translation type="vanished">Read only</translation>
    </message>
    <message>
        <source>Đọc + phối hợp</source>
        <translation type="vanished">Read + coordinate</translation>
    </message>
    <message>
        <source>Tự làm việc rủi ro thấp</source>
        <translation type="vanished">Do low-risk work on their own</translation>
    </message>
    <message>
        <source>Không lưu được quyền: %1</source>
        <translation type="vanished">Could not save the access level: %1</translation>
    </message>
</context>
<context>
    <name>tolvane::AgentsPage</name>
    <message>
        <source>Máy đang thiếu RAM, chưa nên mở thêm phiên</source>
        <translation type="vanished">The machine is short of RAM; better not open more sessions yet</translation>
    </message>
    <message>
        <source>Gần hết RAM, chưa nên mở thêm phiên</source>
        <translation type="vanished">RAM is almost full; better not open more sessions yet</translation>
    </message>
    <message>
        <source>Ước tính còn chỗ cho khoảng %1 phiên agent nữa</source>
        <translation type="vanished">Estimated room for about %1 more agent sessions</translation>
    </message>
    <message>
        <source>Phiên agent</source>
        <translation type="vanished">Agent sessions</translation>
    </message>
    <message>
        <source>Các công cụ dòng lệnh đã nhận diện</source>
        <translation type="vanished">Command-line tools recognised</translation>
    </message>
    <message>
        <source>Phiên rảnh</source>
        <translation type="vanished">Idle sessions</translation>
    </message>
    <message>
        <source>Ít CPU trên %1 phút</source>
        <translation type="vanished">Little CPU for over %1 minutes</translation>
    </message>
    <message>
        <source>RAM công cụ AI</source>
        <translation type="vanished">AI tools&apos; RAM</translation>
    </message>
    <message>
        <source>Gồm cả tiến trình con</source>
        <translation type="vanished">Child processes included</translation>
    </message>
    <message>
        <source>MCP server chạy nhiều bản</source>
        <translation type="vanished">MCP servers running several copies</translation>
    </message>
    <message>
        <source>%1: %2 bản</source>
        <translation type="vanished">%1: %2 copies</translation>
    </message>
    <message>
        <source>Nhiều phiên hoặc app có thể chạy các bản MCP riêng. Nhiều bản không nhất thiết là lỗi. Kiểm tra phiên đã xong hoặc MCP ít dùng để giảm RAM.</source>
        <translation type="vanished">Several sessions or apps may each run their own MCP copies. Several copies are not necessarily a fault. Check finished sessions or rarely used MCP servers to save RAM.</translation>
    </message>
    <message>
        <source>Chưa thấy công cụ AI nào đang mở.</source>
        <translation type="vanished">No AI tool is open.</translation>
    </message>
    <message>
        <source>“Rảnh” nghĩa là ít dùng CPU từ lúc theo dõi; phiên có thể đang chờ phản hồi. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.</source>
        <translation type="vanished">“Idle” means little CPU since monitoring began; a session may be waiting for a reply. End sessions in the terminal or app where you opened them.</translation>
    </message>
    <message>
        <source>Mở Claude</source>
        <translation type="vanished">Open Claude</translation>
    </message>
    <message>
        <source>Các app đang cần hơn RAM máy khoảng %1. Đóng bớt phiên hoặc app không dùng trước.</source>
        <translation type="vanished">Apps need about %1 more than the machine&apos;s RAM. Close unused sessions or apps first.</translation>
    </message>
    <message>
        <source>Mỗi phiên mới cần khoảng %1, nhiều hơn phần RAM còn trống theo ước tính.</source>
        <translation type="vanished">Each new session needs about %1, more than the estimated free RAM.</translation>
    </message>
    <message>
        <source>Mỗi phiên cần khoảng %1, RAM còn trống theo ước tính khoảng %2.</source>
        <translation type="vanished">Each session needs about %1; estimated free RAM is about %2.</translation>
    </message>
    <message>
        <source>Chỉ là ước tính theo RAM các app đang cần, không bảo đảm máy không swap.</source>
        <translation type="vanished">Only an estimate from the RAM apps need now; it does not guarantee the machine won&apos;t swap.</translation>
    </message>
    <message>
        <source>Dọn RAM</source>
        <translation type="vanished">Free RAM</translation>
    </message>
    <message>
        <source>Thu gọn</source>
        <translation type="vanished">Show less</translation>
    </message>
    <message>
        <source>Hiện cả %1 phiên</source>
        <translation type="vanished">Show all %1 sessions</translation>
    </message>
    <message>
        <source>%1 phiên</source>
        <translation type="vanished">%1 sessions</translation>
    </message>
    <message>
        <source>Đang dùng</source>
        <translation type="vanished">In use</translation>
    </message>
    <message>
        <source>%1 rảnh</source>
        <translation type="vanished">%1 idle</translation>
    </message>
    <message>
        <source>Không rõ thư mục</source>
        <translation type="vanished">Unknown folder</translation>
    </message>
    <message>
        <source>lâu ngày</source>
        <translation type="vanished">long-running</translation>
    </message>
    <message>
        <source>Mở %1 · PID %2</source>
        <translation type="vanished">Open %1 · PID %2</translation>
    </message>
</context>
<context>
    <name>tolvane::OverdueSlotsView</name>
    <message>
        <source>%1 giữ chỗ %2 quá 2 giờ</source>
        <translation type="vanished">%1 has held the %2 slot for over 2 hours</translation>
    </message>
    <message>
        <source>Từ %1. Việc vẫn chạy: %2. App không dừng việc này.</source>
        <translation type="vanished">Since %1. Still running: %2. The app does not stop this job.</translation>
    </message>
    <message>
        <source>Nhả chỗ</source>
        <translation type="vanished">Release slot</translation>
    </message>
    <message>
        <source>Nhả chỗ việc nặng?</source>
        <translation type="vanished">Release the heavy-job slot?</translation>
    </message>
    <message>
        <source>Chỉ bỏ lượt giữ chỗ của %1. Không dừng tiến trình nào; %2 vẫn chạy. Agent khác có thể bắt đầu việc nặng sau đó.</source>
        <translation type="vanished">This only drops %1&apos;s hold on the slot. No process is stopped; %2 keeps running. Another agent may then start a heavy job.</translation>
    </message>
    <message>
        <source>Huỷ</source>
        <translation type="vanished">Cancel</translation>
    </message>
</context>
</TS>
