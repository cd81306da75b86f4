<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutBox</name>
    <message>
        <source>关于软件</source>
        <translation>About the software</translation>
    </message>
    <message>
        <source>版本:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>更多信息</source>
        <translation>More information</translation>
    </message>
</context>
<context>
    <name>AccountInput</name>
    <message>
        <source>输入不能为空</source>
        <translation>The field cannot be empty</translation>
    </message>
    <message>
        <source>邮箱格式不对,请重新输入</source>
        <translation>The e-mail address is not valid, please enter it again</translation>
    </message>
    <message>
        <source>2次输入密码不一致!</source>
        <translation>The two passwords differ!</translation>
    </message>
    <message>
        <source>请输入6-20个非空白字符密码</source>
        <translation>Enter a password of 6 to 20 characters without spaces</translation>
    </message>
</context>
<context>
    <name>Al_Language</name>
    <message>
        <source>zh</source>
        <comment>language of the language names</comment>
        <translation>en</translation>
    </message>
</context>
<context>
    <name>AudioDecoder</name>
    <message>
        <source>找不到文件：%1</source>
        <translation>File not found: %1</translation>
    </message>
    <message>
        <source>无法打开%1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>无法读取%1的媒体流：%2</source>
        <translation>Cannot read the streams of %1: %2</translation>
    </message>
    <message>
        <source>%1没有可解码的音轨</source>
        <translation>%1 has no sound track that can be decoded</translation>
    </message>
    <message>
        <source>无法设置音频解码器</source>
        <translation>Cannot set up the sound decoder</translation>
    </message>
    <message>
        <source>无法打开音频解码器：%1</source>
        <translation>Cannot open the sound decoder: %1</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>无法读取%1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>无法解码%1的声音：%2</source>
        <translation>Cannot decode the sound of %1: %2</translation>
    </message>
    <message>
        <source>无法解码声音：%1</source>
        <translation>Cannot decode the sound: %1</translation>
    </message>
    <message>
        <source>无法把声音转换为16 kHz单声道：%1</source>
        <translation>Cannot convert the sound to 16 kHz mono: %1</translation>
    </message>
    <message>
        <source>无法转换声音：%1</source>
        <translation>Cannot convert the sound: %1</translation>
    </message>
    <message>
        <source>没有缓冲区处理函数</source>
        <translation>No buffer handler</translation>
    </message>
    <message>
        <source>解码声音时发生未知错误</source>
        <translation>Unknown error while decoding the sound</translation>
    </message>
    <message>
        <source>不是普通文件：%1</source>
        <translation>Not a regular file: %1</translation>
    </message>
</context>
<context>
    <name>DecodedFrameSource</name>
    <message>
        <source>读取视频失败：%1</source>
        <translation>Reading the video failed: %1</translation>
    </message>
    <message>
        <source>读取视频失败</source>
        <translation>Reading the video failed</translation>
    </message>
    <message>
        <source>无法启动视频解码器</source>
        <translation>The video decoder cannot be started</translation>
    </message>
    <message>
        <source>无法取出%1毫秒处的画面：%2</source>
        <translation>Cannot take the frame at %1 ms: %2</translation>
    </message>
    <message>
        <source>读取视频在%1毫秒处失败</source>
        <translation>Reading the video failed after %1 ms</translation>
    </message>
    <message>
        <source>读取视频在第一帧之前失败</source>
        <translation>Reading the video failed before its first frame</translation>
    </message>
    <message>
        <source>视频在%1毫秒处结束，早于%2毫秒：文件不完整或已损坏</source>
        <translation>The video ends at %1 ms, before %2 ms: the file is cut short or damaged</translation>
    </message>
</context>
<context>
    <name>DownloadCustomItem</name>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>DownloadListOBJ</name>
    <message>
        <source>下载地址无效</source>
        <translation>The download address is invalid</translation>
    </message>
    <message>
        <source>下载失败：下载的文件不是完整的模型，原有的文件没有被替换</source>
        <translation>Download failed: the downloaded file is not a complete model; the existing file was not replaced</translation>
    </message>
    <message>
        <source>无法把下载的文件移到%1：%2</source>
        <translation>The downloaded file could not be moved to %1: %2</translation>
    </message>
    <message>
        <source>无法替换%1：%2</source>
        <translation>%1 could not be replaced: %2</translation>
    </message>
</context>
<context>
    <name>DownloadTool</name>
    <message>
        <source>下载地址无效</source>
        <translation>The download address is invalid</translation>
    </message>
    <message>
        <source>无法创建下载文件：%1</source>
        <translation>The download file cannot be created: %1</translation>
    </message>
    <message>
        <source>无法写入下载文件：%1</source>
        <translation>The download file cannot be written: %1</translation>
    </message>
    <message>
        <source>下载失败：服务器回答 %1</source>
        <translation>Download failed: the server answered %1</translation>
    </message>
    <message>
        <source>下载失败：%1</source>
        <translation>Download failed: %1</translation>
    </message>
    <message>
        <source>下载失败：重定向过多</source>
        <translation>Download failed: too many redirections</translation>
    </message>
    <message>
        <source>下载失败：文件大于%1 MB，不是模型文件</source>
        <translation>Download failed: the file is larger than %1 MB, it is not a model file</translation>
    </message>
    <message>
        <source>无法写入下载文件：%1（%2）</source>
        <translation>The download file cannot be written: %1 (%2)</translation>
    </message>
    <message>
        <source>下载失败：服务器 %1 秒没有发送数据</source>
        <translation>Download failed: the server sent no data for %1 seconds</translation>
    </message>
    <message>
        <source>下载失败：只收到 %1 / %2 字节</source>
        <translation>Download failed: only %1 of %2 bytes arrived</translation>
    </message>
    <message>
        <source>下载失败：服务器 %1 秒内只发送了 %2 字节，下载已停止</source>
        <translation>Download failed: the server sent only %2 bytes in %1 seconds; the download was stopped</translation>
    </message>
    <message>
        <source>下载失败：文件不完整（只收到 %1 字节）</source>
        <translation>Download failed: the file is incomplete (only %1 bytes received)</translation>
    </message>
    <message>
        <source>下载失败：文件的校验和不对</source>
        <translation>Download failed: the file&apos;s checksum does not match</translation>
    </message>
    <message>
        <source>下载失败：服务器重定向到不支持的地址 %1</source>
        <translation>Download failed: the server redirected to an unsupported address %1</translation>
    </message>
    <message>
        <source>下载失败：服务器把加密的 HTTPS 下载重定向到不加密的地址 %1，已拒绝</source>
        <translation>Download failed: the server redirected an encrypted HTTPS download to the unencrypted address %1; refused</translation>
    </message>
</context>
<context>
    <name>ExportCaptionsVC</name>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>内容为空</source>
        <translation>The content is empty</translation>
    </message>
    <message>
        <source>拷贝完成</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>保存srt文件</source>
        <translation>Save the SRT file</translation>
    </message>
    <message>
        <source>保存txt文件</source>
        <translation>Save the TXT file</translation>
    </message>
    <message>
        <source>Files (*.srt)</source>
        <translation>Files (*.srt)</translation>
    </message>
    <message>
        <source>Files (*.txt)</source>
        <translation>Files (*.txt)</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>ExportCaptionsVCClass</name>
    <message>
        <source>字幕输出排版方式：</source>
        <translation>Subtitle layout:</translation>
    </message>
    <message>
        <source>仅输出原文</source>
        <translation>Original text only</translation>
    </message>
    <message>
        <source>仅输出译文</source>
        <translation>Translation only</translation>
    </message>
    <message>
        <source>输出双语字幕(译文排下方)</source>
        <translation>Bilingual subtitles (translation below)</translation>
    </message>
    <message>
        <source>输出双语字幕(译文排上方)</source>
        <translation>Bilingual subtitles (translation above)</translation>
    </message>
    <message>
        <source>字幕类型：</source>
        <translation>Subtitle type:</translation>
    </message>
    <message>
        <source>结果预览：</source>
        <translation>Preview:</translation>
    </message>
    <message>
        <source>拷贝</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>SRT</source>
        <translation>SRT</translation>
    </message>
    <message>
        <source>TXT</source>
        <translation>TXT</translation>
    </message>
</context>
<context>
    <name>FrameCache</name>
    <message>
        <source>无法创建视频帧文件夹：临时文件夹“%1”不存在</source>
        <translation>Cannot make a folder for video frames: the temporary folder &quot;%1&quot; does not exist</translation>
    </message>
    <message>
        <source>无法在%1中创建视频帧文件夹：%2</source>
        <translation>Cannot make a folder for video frames in %1: %2</translation>
    </message>
    <message>
        <source>无法编码%1毫秒处的视频帧</source>
        <translation>Cannot encode the video frame at %1 ms</translation>
    </message>
    <message>
        <source>无法写入视频帧%1：%2</source>
        <translation>Cannot write the video frame %1: %2</translation>
    </message>
</context>
<context>
    <name>FrameDataRandThread</name>
    <message>
        <source>画面识别失败：%1</source>
        <translation>Frame recognition failed: %1</translation>
    </message>
    <message>
        <source>画面识别失败</source>
        <translation>Frame recognition failed</translation>
    </message>
</context>
<context>
    <name>GeneralSetting</name>
    <message>
        <source>简体中文</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>重启软件，语言设置生效</source>
        <translation>Restart the software for the language setting to take effect</translation>
    </message>
</context>
<context>
    <name>GeneralSettingClass</name>
    <message>
        <source>自动保存工程</source>
        <translation>Save the project automatically</translation>
    </message>
    <message>
        <source>软件语言</source>
        <translation>Software language</translation>
    </message>
</context>
<context>
    <name>LoginWindow</name>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:16pt; font-weight:600;&quot;&gt;登录&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:16pt; font-weight:600;&quot;&gt;Log in&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>记住邮箱</source>
        <translation>Remember e-mail</translation>
    </message>
    <message>
        <source>忘记密码</source>
        <translation>Forgot password</translation>
    </message>
    <message>
        <source>没有账号!免费注册</source>
        <translation>No account? Sign up free</translation>
    </message>
    <message>
        <source>登录失败</source>
        <translation>Log-in failed</translation>
    </message>
    <message>
        <source>邮箱或密码不能为空</source>
        <translation>E-mail and password cannot be empty</translation>
    </message>
    <message>
        <source>登录成功</source>
        <translation>Logged in</translation>
    </message>
</context>
<context>
    <name>MMFVideoDcode</name>
    <message>
        <source>视频识别失败：%1</source>
        <translation>Video recognition failed: %1</translation>
    </message>
    <message>
        <source>视频识别失败</source>
        <translation>Video recognition failed</translation>
    </message>
    <message>
        <source>抽取的%1帧画面都未能识别</source>
        <translation>None of the %1 sampled frames could be recognised</translation>
    </message>
    <message>
        <source>识别区域（%1, %2, %3 x %4）超出了%5 x %6的画面</source>
        <translation>The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6</translation>
    </message>
    <message>
        <source>无法读取视频%1：%2</source>
        <translation>Cannot read the video %1: %2</translation>
    </message>
    <message>
        <source>无法获取当前媒体类型</source>
        <translation>Failed to get current media type</translation>
    </message>
    <message>
        <source>无法获取画面尺寸</source>
        <translation>Failed to get frame size</translation>
    </message>
    <message>
        <source>无法锁定缓冲区：%1</source>
        <translation>Failed to lock buffer: %1</translation>
    </message>
    <message>
        <source>读取视频在%1毫秒处失败</source>
        <translation>Reading the video failed after %1 ms</translation>
    </message>
    <message>
        <source>读取视频在第一帧之前失败</source>
        <translation>Reading the video failed before its first frame</translation>
    </message>
    <message>
        <source>视频在%1毫秒处结束，早于%2毫秒：文件不完整或已损坏</source>
        <translation>The video ends at %1 ms, before %2 ms: the file is cut short or damaged</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>主页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>项目列表</source>
        <translation>Task list</translation>
    </message>
    <message>
        <source>更多软件</source>
        <translation>More software</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Zelvane字幕提取</source>
        <translation>Zelvane Subtitle Extractor</translation>
    </message>
    <message>
        <source>版本:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>Contact us</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About the software</translation>
    </message>
    <message>
        <source>Zelvane视频字幕提取(Quorvin OCR)</source>
        <translation>Zelvane Video Subtitle Extractor (Quorvin OCR)</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>正在运行！确定要关闭吗？</source>
        <translation>Tasks are running! Close anyway?</translation>
    </message>
</context>
<context>
    <name>MyIdentification_engine</name>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
</context>
<context>
    <name>MyWhisperUtils</name>
    <message>
        <source>Whisper模型CPU+GPU(声学识别)</source>
        <translation>Whisper CPU+GPU (speech recognition)</translation>
    </message>
</context>
<context>
    <name>My_video_subORC</name>
    <message>
        <source>PaddleOCR模型(光学识别)</source>
        <translation>PaddleOCR model (optical recognition)</translation>
    </message>
    <message>
        <source>未配置好</source>
        <translation> is not set up</translation>
    </message>
    <message>
        <source>是否去配置</source>
        <translation>Open the settings to set it up?</translation>
    </message>
    <message>
        <source>去配置</source>
        <translation>Open settings</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Whisper模型(声学识别)</source>
        <translation>Whisper model (speech recognition)</translation>
    </message>
    <message>
        <source>任务运行时不能更换文件</source>
        <translation>The file cannot be changed while the task runs</translation>
    </message>
    <message>
        <source>文件无法播放</source>
        <translation>The file cannot be played</translation>
    </message>
    <message>
        <source>任务记录已损坏</source>
        <translation>The task record is damaged</translation>
    </message>
    <message>
        <source>识别区域（%1, %2, %3 x %4）超出了%5 x %6的画面</source>
        <translation>The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6</translation>
    </message>
    <message>
        <source>状态不是就绪</source>
        <translation>The task is not ready</translation>
    </message>
    <message>
        <source>未知的识别引擎类型：%1</source>
        <translation>Unknown engine type: %1</translation>
    </message>
    <message>
        <source>为获取图像数据正在重试...</source>
        <translation>Retrying to get the picture data...</translation>
    </message>
    <message>
        <source>预览失败</source>
        <translation>The preview failed</translation>
    </message>
    <message>
        <source>语音任务没有可预览的画面</source>
        <translation>A speech task has no picture to preview</translation>
    </message>
    <message>
        <source>原文字数统计: </source>
        <translation>Source characters: </translation>
    </message>
    <message>
        <source>在 %1 处停止：%2</source>
        <translation>Stopped at %1: %2</translation>
    </message>
    <message>
        <source>播放被中断</source>
        <translation>Playback was interrupted</translation>
    </message>
    <message>
        <source>播放被中断：%1</source>
        <translation>Playback was interrupted: %1</translation>
    </message>
    <message>
        <source>字幕「%1」（%2 --&gt; %3）</source>
        <translation>The subtitle &quot;%1&quot; (%2 --&gt; %3)</translation>
    </message>
    <message>
        <source>%1的结束时间不晚于开始时间，SRT 不能这样写。请先改正它的时间。</source>
        <translation>%1 does not end after it starts; SRT cannot hold that. Correct its times first.</translation>
    </message>
    <message>
        <source>%1的时间超出 00:00:00,000 到 99:59:59,999，SRT 写不下。请先改正它的时间。</source>
        <translation>%1 has a time outside 00:00:00,000 to 99:59:59,999, which SRT cannot hold. Correct its times first.</translation>
    </message>
</context>
<context>
    <name>OcrModelCheck</name>
    <message>
        <source>%1：模型没有输入或没有输出。</source>
        <translation>%1: the model has no input or no output.</translation>
    </message>
    <message>
        <source>%1：模型的输入不是张量。</source>
        <translation>%1: the model&apos;s input is not a tensor.</translation>
    </message>
    <message>
        <source>%1：模型不接受三通道的浮点图像，它的输入是%2。</source>
        <translation>%1: the model does not take a float image of three planes; its input is %2.</translation>
    </message>
    <message>
        <source>%1：模型的输出不是张量。</source>
        <translation>%1: the model&apos;s output is not a tensor.</translation>
    </message>
    <message>
        <source>%1：模型的输出不是32位浮点数（元素类型%2）。</source>
        <translation>%1: the model&apos;s output is not 32-bit float (element type %2).</translation>
    </message>
    <message>
        <source>%1：模型的输出%2有%3维，这里需要%4维：是不是放错了模型？</source>
        <translation>%1: the model&apos;s output %2 has %3 dimensions where %4 are needed: is it the right model for this place?</translation>
    </message>
    <message>
        <source>%1与识别模型%2不配套：模型识别%3类，字符列表给出%4类（%5个字符、空白和空格）。</source>
        <translation>%1 does not belong to the recognition model %2: the model reads %3 classes, the character list gives %4 (its %5 characters, the blank and the space).</translation>
    </message>
    <message>
        <source>%1：没有这个模型文件。</source>
        <translation>%1: there is no such model file.</translation>
    </message>
    <message>
        <source>%1：模型无法加载（%2）。</source>
        <translation>%1: the model cannot be loaded (%2).</translation>
    </message>
</context>
<context>
    <name>PPOCRSettingQtWidgetsClass</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>如果有多个GPU设备！
请在任务栏管理器 - 性能 获取高性能显卡位置, 
比如有GPU 0 、GPU 1。GPU后面跟着数字就是显卡硬件位置, 
然后在 显卡硬件位置 上填写（通常填0或者1或者2)
</source>
        <translation>If there are several GPU devices:
find the position of the high-performance graphics card in the task manager - performance, 
for example GPU 0, GPU 1. The number after GPU is the graphics hardware position, 
then enter it in the graphics hardware position (usually 0, 1 or 2)
</translation>
    </message>
    <message>
        <source>系统自带-简体中文-轻量模型</source>
        <translation>Built-in - Simplified Chinese - lightweight model</translation>
    </message>
    <message>
        <source>系统自带-简体繁体英文日文-轻量模型</source>
        <translation>Built-in - Simplified/Traditional Chinese, English, Japanese - lightweight model</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose save directory</translation>
    </message>
    <message>
        <source>可加载模型文件夹</source>
        <translation>The model folder can be loaded</translation>
    </message>
    <message>
        <source>不可加载模型文件夹</source>
        <translation>The model folder cannot be loaded</translation>
    </message>
    <message>
        <source>不可加模型文件夹</source>
        <translation>The model folder cannot be loaded</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>电脑没有检查GPU设备！</source>
        <translation>No GPU device was found on this computer!</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <source>多个GPU设备！
请在任务栏管理器-性能 获取高性能显卡的位置,
然后在 显卡硬件位置 上填写。
</source>
        <translation>Several GPU devices!
Find the position of the high-performance graphics card in the task manager - performance,
then enter it in the graphics hardware position.
</translation>
    </message>
    <message>
        <source>模型文件夹“%1”不可用，仍在使用“%2”。</source>
        <translation>The model folder “%1” cannot be used; still using “%2”.</translation>
    </message>
    <message>
        <source>模型文件夹“%1”不可用，请选择其他模型文件夹。</source>
        <translation>The model folder “%1” cannot be used; please choose another model folder.</translation>
    </message>
</context>
<context>
    <name>PPOCRSettingQtWidgetsClassClass</name>
    <message>
        <source>通用</source>
        <translation>General</translation>
    </message>
    <message>
        <source>GPU显卡加速</source>
        <translation>GPU acceleration</translation>
    </message>
    <message>
        <source>显卡硬件位置：</source>
        <translation>Graphics hardware position:</translation>
    </message>
    <message>
        <source>多张显卡，可以通过任务栏管理器，查看GPU的位置。</source>
        <translation>With several graphics cards, the task manager shows the position of each GPU.</translation>
    </message>
    <message>
        <source>多线程</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>默认识别间隔帧：</source>
        <translation>Default frame step:</translation>
    </message>
    <message>
        <source>合并识别区(多行字幕并且靠紧谨慎启用)</source>
        <translation>Merge text boxes (careful with close multi-line subtitles)</translation>
    </message>
    <message>
        <source>识别区宽度增数：</source>
        <translation>Region width increment:</translation>
    </message>
    <message>
        <source>模型存储位置：</source>
        <translation>Model storage location:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>显示存储位置</source>
        <translation>Show storage location</translation>
    </message>
    <message>
        <source>模型设置</source>
        <translation>Model settings</translation>
    </message>
    <message>
        <source>模型文件夹选择</source>
        <translation>Model folder</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>验证是否可用</source>
        <translation>Verify availability</translation>
    </message>
    <message>
        <source>*需要选择正确的模型文件夹才能工作（文件夹里有rec.onnx、cls.onnx、det.onnx、keys.txt四个文件）。
*需要更高精度的模型，在“手动下载模型”中跳转下载更多语言的模型文件。
*苹果系统GPU加速需 macOS ≥14.0，且模型文件夹路径需包含 macOSGPU/rec.mlmodelc, macOSGPU/det.mlmodelc, macOSGPU/keys.txt。
*适合横向的文字识别。
*Win系统GPU加速需要显存4G的独立显卡。</source>
        <translation>*A correct model folder must be chosen (it holds the four files rec.onnx, cls.onnx, det.onnx and keys.txt).
*For more accurate models and more languages, download model files through &quot;Manually download the model&quot;.
*GPU acceleration on Apple systems needs macOS ≥14.0, and the model folder must contain macOSGPU/rec.mlmodelc, macOSGPU/det.mlmodelc, macOSGPU/keys.txt.
*Suited to horizontal text.
*GPU acceleration on Windows needs a dedicated graphics card with 4 GB of memory.</translation>
    </message>
    <message>
        <source>自动下载模型</source>
        <translation>Download models automatically</translation>
    </message>
    <message>
        <source>安装教程：下载模型包 -&gt; 刷新-&gt;选择模型文件夹 -&gt; 验证是否可用</source>
        <translation>Tutorial: download the model package -&gt; Refresh -&gt; choose the model folder -&gt; verify availability</translation>
    </message>
    <message>
        <source>手动下载模型</source>
        <translation>Manually download the model</translation>
    </message>
    <message>
        <source>跳转网页下载</source>
        <translation>Jump to the web page to download</translation>
    </message>
    <message>
        <source>使用教程:
1,到网页下载模型文件包.
2,复制模型文件夹到模型储存位置
3,选择下载的模型文件夹名称 
4,验证模型是否可用</source>
        <translation>Tutorial:
1, Download the model package from the web page.
2, Copy the model folder to the model storage location
3, Select the name of the downloaded model folder
4, Verify that the model is available</translation>
    </message>
</context>
<context>
    <name>PPOCR_onnx_strategy</name>
    <message>
        <source>PaddleOCR(光学识别)</source>
        <translation>PaddleOCR (optical recognition)</translation>
    </message>
    <message>
        <source>跟模型相关</source>
        <translation>By model</translation>
    </message>
    <message>
        <source>文件不存在：</source>
        <translation>File not found: </translation>
    </message>
    <message>
        <source>rec error:</source>
        <translation>rec error:</translation>
    </message>
    <message>
        <source>det error:</source>
        <translation>det error:</translation>
    </message>
    <message>
        <source>识别中错误(det)</source>
        <translation>Identifying Errors in (det)</translation>
    </message>
</context>
<context>
    <name>QuorvinCli</name>
    <message>
        <source>选项 %1 缺少值</source>
        <translation>The option %1 needs a value</translation>
    </message>
    <message>
        <source>缺少命令（extract 或 run）</source>
        <translation>A command is missing (extract or run)</translation>
    </message>
    <message>
        <source>未知的命令：%1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>区域应为 x,y,宽,高（非负整数，宽高大于0）或 auto：%1</source>
        <translation>The region must be x,y,width,height (non-negative integers, width and height above 0) or auto: %1</translation>
    </message>
    <message>
        <source>时间应为秒数或 时:分:秒[.毫秒]：%1</source>
        <translation>A time must be seconds or h:mm:ss[.ms]: %1</translation>
    </message>
    <message>
        <source>引擎应为 paddle、second 或 speech：%1</source>
        <translation>The engine must be paddle, second or speech: %1</translation>
    </message>
    <message>
        <source>语言不能为空</source>
        <translation>The language must not be empty</translation>
    </message>
    <message>
        <source>帧间隔应为1到1000之间的数：%1</source>
        <translation>The frame step must be a number from 1 to 1000: %1</translation>
    </message>
    <message>
        <source>格式应为 srt 或 txt：%1</source>
        <translation>The format must be srt or txt: %1</translation>
    </message>
    <message>
        <source>输出位置不能为空</source>
        <translation>The output must not be empty</translation>
    </message>
    <message>
        <source>并行任务数应为正整数：%1</source>
        <translation>The number of jobs must be a positive integer: %1</translation>
    </message>
    <message>
        <source>未知的选项：%1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>缺少工程文件</source>
        <translation>The project file is missing</translation>
    </message>
    <message>
        <source>缺少视频文件</source>
        <translation>No video file was given</translation>
    </message>
    <message>
        <source>run 只接受一个工程文件</source>
        <translation>run takes one project file</translation>
    </message>
    <message>
        <source>run 运行工程中任务自己的设置，不接受识别选项</source>
        <translation>run uses the settings of the project&apos;s own tasks and takes no recognition options</translation>
    </message>
    <message>
        <source>结束时间必须晚于开始时间</source>
        <translation>The end time must be after the start time</translation>
    </message>
    <message>
        <source>语音识别没有识别区域</source>
        <translation>Speech recognition has no recognition region</translation>
    </message>
    <message>
        <source>用法：
  quorvinocr-cli extract 视频... [选项]
  quorvinocr-cli run 工程文件 [--out 文件夹] [--format srt|txt] [--json] [--quiet]

extract 的选项：
  --region x,y,宽,高 | auto   识别区域（画面像素）；auto：分析字幕所在的区域
  --from 时间, --to 时间       识别的时间范围（秒，或 时:分:秒[.毫秒]）
  --engine paddle|second|speech  识别引擎
  --language 语言代码          识别语言
  --step N                     帧间隔
  --format srt|txt             输出格式（默认 srt）
  --out 文件或文件夹           输出位置（默认在视频旁边）
  --jobs N                     同时处理的视频数
  --force                      已有输出的视频也重新识别
共同的选项：
  --settings 文件              使用这个设置文件，而不是程序的设置
  --json                       结束时输出机器可读的汇总
  --quiet                      只输出错误

退出码：0 全部完成，1 有任务失败，2 用法错误，130 被中断。
</source>
        <translation>Usage:
  quorvinocr-cli extract VIDEO... [options]
  quorvinocr-cli run PROJECT [--out FOLDER] [--format srt|txt] [--json] [--quiet]

Options of extract:
  --region x,y,w,h | auto   recognition region (picture pixels); auto: find the subtitle area
  --from TIME, --to TIME    time range to recognise (seconds, or h:mm:ss[.ms])
  --engine paddle|second|speech  recognition engine
  --language TAG            recognition language
  --step N                  frame step
  --format srt|txt          output format (srt by default)
  --out FILE-or-FOLDER      where the output goes (beside the video by default)
  --jobs N                  videos processed at once
  --force                   recognise videos whose output exists as well
Common options:
  --settings FILE           use this settings file instead of the program&apos;s settings
  --json                    print a machine-readable summary at the end
  --quiet                   print errors only

Exit status: 0 all finished, 1 a task failed, 2 usage error, 130 interrupted.
</translation>
    </message>
    <message>
        <source>剩余 %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>剩余 --:--:--</source>
        <translation>--:--:-- left</translation>
    </message>
    <message>
        <source>完成：%1 -&gt; %2（%3 条字幕，%4 秒）</source>
        <translation>Finished: %1 -&gt; %2 (%3 subtitles, %4 s)</translation>
    </message>
    <message>
        <source>跳过：%1（%2）</source>
        <translation>Skipped: %1 (%2)</translation>
    </message>
    <message>
        <source>失败：%1：%2</source>
        <translation>Failed: %1: %2</translation>
    </message>
    <message>
        <source>中断：%1（%2）</source>
        <translation>Interrupted: %1 (%2)</translation>
    </message>
    <message>
        <source>无法创建文件夹：%1</source>
        <translation>The folder cannot be made: %1</translation>
    </message>
    <message>
        <source>在 %1 处中断</source>
        <translation>Interrupted at %1</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>输出文件已存在，用 --force 重新识别</source>
        <translation>The output exists already; --force recognises the video again</translation>
    </message>
    <message>
        <source>不是视频或音频文件，或者文件已损坏</source>
        <translation>Not a video or sound file, or the file is damaged</translation>
    </message>
    <message>
        <source>文件没有视频流，不能做文字识别（可用 --engine speech）</source>
        <translation>The file has no video stream and cannot be read by OCR (--engine speech can be used)</translation>
    </message>
    <message>
        <source>文件没有音频流，不能做语音识别</source>
        <translation>The file has no audio stream and cannot be transcribed</translation>
    </message>
    <message>
        <source>开始时间 %1 不在视频内（时长 %2）</source>
        <translation>The start time %1 is not inside the video (duration %2)</translation>
    </message>
    <message>
        <source>%1：从 %2 继续上次中断的识别</source>
        <translation>%1: continuing the interrupted recognition from %2</translation>
    </message>
    <message>
        <source>文件无法读取</source>
        <translation>The file cannot be read</translation>
    </message>
    <message>
        <source>%1：自动选择的字幕区域 %2</source>
        <translation>%1: subtitle region chosen automatically: %2</translation>
    </message>
    <message>
        <source>引擎不支持语言 %1（可用：%2）</source>
        <translation>The engine does not support the language %1 (available: %2)</translation>
    </message>
    <message>
        <source>任务不能运行</source>
        <translation>The task cannot run</translation>
    </message>
    <message>
        <source>写入 %1 失败：%2</source>
        <translation>Writing %1 failed: %2</translation>
    </message>
    <message>
        <source>识别失败</source>
        <translation>The recognition failed</translation>
    </message>
    <message>
        <source>开始识别前被中断</source>
        <translation>Interrupted before the recognition began</translation>
    </message>
    <message>
        <source>分析字幕区域时被中断</source>
        <translation>Interrupted while analysing the subtitle region</translation>
    </message>
    <message>
        <source>已中断，没有可以继续的位置</source>
        <translation>Interrupted; there is no position to continue from</translation>
    </message>
    <message>
        <source>已中断；保存识别进度失败：%1</source>
        <translation>Interrupted; keeping the progress failed: %1</translation>
    </message>
    <message>
        <source>已中断，识别到 %1；识别进度保存在 %2，再次运行同一命令会从这里继续</source>
        <translation>Interrupted at %1; the progress is kept in %2, and running the same command again continues from there</translation>
    </message>
    <message>
        <source>设置文件不存在：%1</source>
        <translation>The settings file does not exist: %1</translation>
    </message>
    <message>
        <source>设置文件无法读取：%1</source>
        <translation>The settings file cannot be read: %1</translation>
    </message>
    <message>
        <source>另一个视频的输出也是 %1，用不同的 --out 分开</source>
        <translation>Another video&apos;s output is %1 too; separate them with different --out folders</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>无法创建临时文件夹</source>
        <translation>A temporary folder cannot be made</translation>
    </message>
    <message>
        <source>识别引擎池只够 %1 个视频同时运行</source>
        <translation>The engine pool allows only %1 videos at once</translation>
    </message>
    <message>
        <source>不是工程文件，或者文件已损坏，未能打开</source>
        <translation>Not a project file, or the file is damaged; it was not opened</translation>
    </message>
    <message>
        <source>工程中没有就绪的任务</source>
        <translation>The project has no ready task</translation>
    </message>
    <message>
        <source>未运行</source>
        <translation>Not run</translation>
    </message>
    <message>
        <source>保存工程失败，原文件未改动：%1</source>
        <translation>Saving the project failed, the file was left as it was: %1</translation>
    </message>
</context>
<context>
    <name>RegisterWndow</name>
    <message>
        <source>注册</source>
        <translation>Sign up</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:16pt; font-weight:600;&quot;&gt;注册&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:16pt; font-weight:600;&quot;&gt;Sign up&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>昵称:</source>
        <translation>Nickname:</translation>
    </message>
    <message>
        <source>大于3个字符</source>
        <translation>More than 3 characters</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>E-mail:</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>大于6个字符</source>
        <translation>More than 6 characters</translation>
    </message>
    <message>
        <source>确定密码:</source>
        <translation>Confirm password:</translation>
    </message>
    <message>
        <source>密码确认</source>
        <translation>Password again</translation>
    </message>
    <message>
        <source>验证码:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>邮箱收到验证码</source>
        <translation>Code from the e-mail</translation>
    </message>
    <message>
        <source>发送验证码</source>
        <translation>Send code</translation>
    </message>
    <message>
        <source>邀请码</source>
        <translation>Invitation code</translation>
    </message>
    <message>
        <source>没有不用填</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>我已读并同意</source>
        <translation>I have read and agree to</translation>
    </message>
    <message>
        <source>本条款和条件</source>
        <translation>the terms and conditions</translation>
    </message>
    <message>
        <source>已经有账号?马上登录</source>
        <translation>Have an account? Log in</translation>
    </message>
    <message>
        <source>错误!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>邮箱验证码不能为空</source>
        <translation>The code from the e-mail cannot be empty</translation>
    </message>
    <message>
        <source>需要勾选注册协议和条款</source>
        <translation>Please accept the terms and conditions</translation>
    </message>
    <message>
        <source>验证码发送成功</source>
        <translation>The code was sent</translation>
    </message>
    <message>
        <source>验证码发送失败</source>
        <translation>The code could not be sent</translation>
    </message>
    <message>
        <source>注册成功</source>
        <translation>Signed up</translation>
    </message>
    <message>
        <source>注册失败</source>
        <translation>Sign-up failed</translation>
    </message>
</context>
<context>
    <name>ResetpasswordDialog</name>
    <message>
        <source>找回密码</source>
        <translation>Reset password</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>E-mail:</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>新密码:</source>
        <translation>New password:</translation>
    </message>
    <message>
        <source>大于6个字符</source>
        <translation>More than 6 characters</translation>
    </message>
    <message>
        <source>确定新密码:</source>
        <translation>Confirm new password:</translation>
    </message>
    <message>
        <source>密码确认</source>
        <translation>Password again</translation>
    </message>
    <message>
        <source>验证码:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>邮箱收到验证码</source>
        <translation>Code from the e-mail</translation>
    </message>
    <message>
        <source>发送验证码</source>
        <translation>Send code</translation>
    </message>
    <message>
        <source>确定重置密码</source>
        <translation>Reset password</translation>
    </message>
    <message>
        <source>错误!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>验证码发送失败</source>
        <translation>The code could not be sent</translation>
    </message>
    <message>
        <source>验证码发送成功</source>
        <translation>The code was sent</translation>
    </message>
    <message>
        <source>邮箱验证码不能为空</source>
        <translation>The code from the e-mail cannot be empty</translation>
    </message>
    <message>
        <source>重置失败</source>
        <translation>Reset failed</translation>
    </message>
    <message>
        <source>重置成功</source>
        <translation>Password reset</translation>
    </message>
</context>
<context>
    <name>SRTCustomItem</name>
    <message>
        <source>error format &apos;00:00:00,000&apos;</source>
        <translation>error format &apos;00:00:00,000&apos;</translation>
    </message>
    <message>
        <source>插入当前时间点</source>
        <translation>Insert current time</translation>
    </message>
    <message>
        <source>识别当前时间内容</source>
        <translation>Recognise the current frame</translation>
    </message>
    <message>
        <source>结束时间不能超过 99:59:59,999</source>
        <translation>The end time cannot be later than 99:59:59,999</translation>
    </message>
    <message>
        <source>结束时间必须晚于开始时间</source>
        <translation>The end must be later than the start</translation>
    </message>
</context>
<context>
    <name>SRTCustomItemClass</name>
    <message>
        <source>译文</source>
        <translation>Translation</translation>
    </message>
</context>
<context>
    <name>SRTQListWidget</name>
    <message>
        <source>新建字幕块</source>
        <translation>New subtitle block</translation>
    </message>
</context>
<context>
    <name>SettingSpanelQtWidgetsClassClass</name>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Whisper模型设置</source>
        <translation>Whisper Settings</translation>
    </message>
    <message>
        <source>PaddleOCR设置</source>
        <translation>PaddleOCR settings</translation>
    </message>
    <message>
        <source>通用设置</source>
        <translation>General settings</translation>
    </message>
</context>
<context>
    <name>SrtFindVC</name>
    <message>
        <source>查找和替换</source>
        <translation>Find and replace</translation>
    </message>
    <message>
        <source>没有查到 %1 匹配内容</source>
        <translation>No match for %1</translation>
    </message>
    <message>
        <source>先查找</source>
        <translation>Search first</translation>
    </message>
    <message>
        <source>请先查找</source>
        <translation>Please search first</translation>
    </message>
</context>
<context>
    <name>SrtFindVCClass</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>查找内容：</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>替换内容：</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>替换全部</source>
        <translation>Replace all</translation>
    </message>
    <message>
        <source>查找上一处</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>查找下一处</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>SrtImport</name>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件过大（%1 MB），不是字幕文件</source>
        <translation>the file is too large (%1 MB) for a subtitle file</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>无法保存设置，本次的设置更改在退出后会丢失。
设置文件：%1</source>
        <translation>The settings cannot be saved; changes made in this run will be lost when the program ends.
Settings file: %1</translation>
    </message>
    <message>
        <source>以下文件不存在：</source>
        <translation>These files do not exist:</translation>
    </message>
</context>
<context>
    <name>SubtitleAreaAnalysis</name>
    <message>
        <source>分析字幕位置</source>
        <translation>Find subtitle region</translation>
    </message>
    <message>
        <source>分析已取消，识别区域保持不变。</source>
        <translation>The analysis was cancelled; the recognition region is unchanged.</translation>
    </message>
    <message>
        <source>没有找到位置固定的字幕，识别区域保持不变。</source>
        <translation>No subtitles in a fixed position were found; the recognition region is unchanged.</translation>
    </message>
    <message>
        <source>分析字幕位置失败，识别区域保持不变。</source>
        <translation>The subtitle region could not be found; the recognition region is unchanged.</translation>
    </message>
    <message>
        <source>找到的文字中没有明显是字幕的，识别区域保持不变。请手动框选字幕区域。</source>
        <translation>None of the text found is clearly subtitles; the recognition region stays as it was. Please mark the subtitle area by hand.</translation>
    </message>
    <message>
        <source>无法读取视频文件：%1</source>
        <translation>Cannot read the video file: %1</translation>
    </message>
</context>
<context>
    <name>TaskCustomItem</name>
    <message>
        <source>文件丢失</source>
        <translation>File missing</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>识别中</source>
        <translation>Recognising</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>链接文件</source>
        <translation>Link file</translation>
    </message>
    <message>
        <source>错误
在 %1 处停止</source>
        <translation>failed
stopped at %1</translation>
    </message>
</context>
<context>
    <name>TaskCustomItemClass</name>
    <message>
        <source>截图</source>
        <translation>Thumbnail</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>重新链接</source>
        <translation>Relink</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>TaskListWidgetsClass</name>
    <message>
        <source>选择视频文件</source>
        <translation>Select video files</translation>
    </message>
    <message>
        <source>以下文件不能导入</source>
        <translation>File import failed</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose save directory</translation>
    </message>
    <message>
        <source>成功：</source>
        <translation>Succeeded:</translation>
    </message>
    <message>
        <source>失败:</source>
        <translation>Failed:</translation>
    </message>
    <message>
        <source>导出统计</source>
        <translation>Export statistics</translation>
    </message>
    <message>
        <source>显示输出文件夹</source>
        <translation>Show output folder</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>列表为空,先添加文件</source>
        <translation>The list is empty, add files first</translation>
    </message>
    <message>
        <source>列表为空,是否继续保存</source>
        <translation>The list is empty. Save it anyway?</translation>
    </message>
    <message>
        <source>保存工程</source>
        <translation>Save project</translation>
    </message>
    <message>
        <source>保存失败，原文件未改动</source>
        <translation>Saving failed, the existing file was left unchanged</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>打开新项目，会覆盖当前项目。是否打开</source>
        <translation>Opening a project replaces the current one. Open it?</translation>
    </message>
    <message>
        <source>打开工程</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>不是工程文件，或者文件已损坏，未能打开</source>
        <translation>Not a project file, or the file is damaged; it was not opened</translation>
    </message>
    <message>
        <source>工程版本和本软件版本不一致，可能打不开</source>
        <translation>The project version is inconsistent with the software version, and may not be opened</translation>
    </message>
    <message>
        <source>工程版本号:</source>
        <translation>Project version number:</translation>
    </message>
    <message>
        <source>自动保存必须设置保存工程文件</source>
        <translation>Automatic saving needs a project file to save to</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>另存工程</source>
        <translation>save project as</translation>
    </message>
</context>
<context>
    <name>TaskListWidgetsClassClass</name>
    <message>
        <source>导出所有srt</source>
        <translation>Export all as SRT</translation>
    </message>
    <message>
        <source>导出所有txt</source>
        <translation>Export all as TXT</translation>
    </message>
    <message>
        <source>将音频或视频文件拖放到这里</source>
        <translation>Drag and drop audio or video files here</translation>
    </message>
    <message>
        <source>一款通过AI人工智能，快速准确识别音频或视频内文字的软件。</source>
        <translation>A software that quickly and accurately recognizes text in audio or video through AI artificial intelligence.</translation>
    </message>
    <message>
        <source>打开工程</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>保存工程</source>
        <translation>Save project</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>另存工程</source>
        <translation>save project as</translation>
    </message>
</context>
<context>
    <name>TaskQListWidget</name>
    <message>
        <source>显示源文件</source>
        <translation>Show source file</translation>
    </message>
    <message>
        <source>显示输出文件</source>
        <translation>Show output file</translation>
    </message>
    <message>
        <source>打开编辑器</source>
        <translation>Open editor</translation>
    </message>
    <message>
        <source>拷贝属性</source>
        <translation>Copy attributes</translation>
    </message>
    <message>
        <source>粘贴属性</source>
        <translation>Paste attributes</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>仅重置状态</source>
        <translation>Reset state only</translation>
    </message>
    <message>
        <source>状态设置完成</source>
        <translation>Mark as completed</translation>
    </message>
    <message>
        <source>导出srt字幕</source>
        <translation>Export srt subtitles</translation>
    </message>
    <message>
        <source>导出txt文本</source>
        <translation>Export as TXT</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存srt文件</source>
        <translation>Save the SRT file</translation>
    </message>
    <message>
        <source>保存txt文件</source>
        <translation>Save the TXT file</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>粘贴板没有内容</source>
        <translation>The clipboard is empty</translation>
    </message>
    <message>
        <source>粘贴板内容格式不正确！请从新复制</source>
        <translation>The clipboard content is not in the right format! Please copy again</translation>
    </message>
    <message>
        <source>拷贝完成</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>/n 仅拷贝选中的第一项</source>
        <translation>/n only the first selected item was copied</translation>
    </message>
    <message>
        <source>选择要粘贴设置属性</source>
        <translation>Choose the settings to paste</translation>
    </message>
    <message>
        <source>识别框</source>
        <translation>Recognition region</translation>
    </message>
    <message>
        <source>识别帧间隔</source>
        <translation>Recognition frame interval</translation>
    </message>
    <message>
        <source>识别主语言(识别引擎)</source>
        <translation>Main recognition language (engine)</translation>
    </message>
    <message>
        <source>VAD设置和智能过滤</source>
        <translation>VAD settings and smart filter</translation>
    </message>
    <message>
        <source>识别时间范围出入点</source>
        <translation>In and out points of the recognition range</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>粘贴完成</source>
        <translation>Pasted</translation>
    </message>
    <message>
        <source>粘贴完成
以下视频尺寸不一致！可能导致错位
</source>
        <translation>Pasted
The following videos differ in size! The regions may be misplaced
</translation>
    </message>
    <message>
        <source>%1  %2...  模板：%3  视频：%4 
</source>
        <translation>%1  %2...  template: %3  video: %4 
</translation>
    </message>
    <message>
        <source>%1  %2
</source>
        <translation>%1  %2
</translation>
    </message>
    <message>
        <source>
以下视频正在识别，识别时间范围未改动
</source>
        <translation>
The following videos are being recognised; their time range was not changed
</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重置会清除 %1 个任务已识别的字幕，确定要重置吗？</source>
        <translation>Resetting clears the recognised subtitles of %1 tasks. Reset anyway?</translation>
    </message>
    <message>
        <source>%1 个所选任务正在识别，删除会停止识别并移除任务。确定要删除吗？</source>
        <translation>%1 of the selected tasks are being recognised; deleting stops the recognition and removes them. Delete anyway?</translation>
    </message>
    <message>
        <source>删除会丢弃 %1 个任务已识别的字幕，确定要删除吗？</source>
        <translation>Deleting discards the recognised subtitles of %1 task(s). Delete anyway?</translation>
    </message>
</context>
<context>
    <name>TextFileWriter</name>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
</context>
<context>
    <name>TextRecognizer</name>
    <message>
        <source>识别模型不接受图像张量。</source>
        <translation>The recognition model does not take an image tensor.</translation>
    </message>
</context>
<context>
    <name>TranslationVC</name>
    <message>
        <source>多语言设置</source>
        <translation>Multilingual settings</translation>
    </message>
    <message>
        <source>错误!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>错误!没有处理对象</source>
        <translation>Error! No task to process</translation>
    </message>
    <message>
        <source>翻译失败</source>
        <translation>Translation failed</translation>
    </message>
    <message>
        <source>服务器的回复缺少译文</source>
        <translation>the server&apos;s reply holds no translation</translation>
    </message>
    <message>
        <source>翻译成功</source>
        <translation>Translation succeeded</translation>
    </message>
    <message>
        <source>登录才能继续</source>
        <translation>Log in to continue</translation>
    </message>
    <message>
        <source>去登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TranslationVCClass</name>
    <message>
        <source>启动多语言字幕</source>
        <translation>Enable multilingual subtitles</translation>
    </message>
    <message>
        <source>字幕原语言:</source>
        <translation>Subtitle source language:</translation>
    </message>
    <message>
        <source>翻译目标语言</source>
        <translation>Translation target language</translation>
    </message>
    <message>
        <source>一键翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>TranslationVC</source>
        <translation>Translation</translation>
    </message>
</context>
<context>
    <name>UpdateChecker</name>
    <message>
        <source>本地版本</source>
        <translation>Installed version</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>更新内容</source>
        <translation>What is new</translation>
    </message>
    <message>
        <source>检测到新版本</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>去更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>跳过本版本更新</source>
        <translation>Skip this version update</translation>
    </message>
    <message>
        <source>下次再说</source>
        <translation>Not now</translation>
    </message>
</context>
<context>
    <name>UserInfoWindow</name>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>E-mail:</translation>
    </message>
</context>
<context>
    <name>UserMainWindow</name>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>用户信息</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>免费注册</source>
        <translation>Sign up free</translation>
    </message>
    <message>
        <source>退出登录成功</source>
        <translation>Logged out</translation>
    </message>
    <message>
        <source>网络请求错误</source>
        <translation>Network request failed</translation>
    </message>
    <message>
        <source>服务器拒绝请求!请重新登录</source>
        <translation>The server refused the request! Please log in again</translation>
    </message>
    <message>
        <source>去登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>获取信息失败</source>
        <translation>The account information could not be read</translation>
    </message>
    <message>
        <source>需要重新登录才能继续</source>
        <translation>Log in again to continue</translation>
    </message>
    <message>
        <source>退出登录</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>尚未登录</source>
        <translation>Not logged in</translation>
    </message>
    <message>
        <source>登录后即可查看账户信息</source>
        <translation>Log in to see your account information</translation>
    </message>
</context>
<context>
    <name>UserModule</name>
    <message>
        <source>服务器的回复无法识别</source>
        <translation>The server&apos;s reply could not be read</translation>
    </message>
    <message>
        <source>email is Empty</source>
        <translation>email is Empty</translation>
    </message>
    <message>
        <source>email or password or mailcode is Empty</source>
        <translation>email or password or mailcode is Empty</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Request timed out</translation>
    </message>
    <message>
        <source>服务器没有返回登录凭据</source>
        <translation>The server returned no sign-in token</translation>
    </message>
    <message>
        <source>服务器的回复过大</source>
        <translation>The server&apos;s reply is too large</translation>
    </message>
    <message>
        <source>服务器把请求转到了别的地址，没有跟随</source>
        <translation>The server redirected the request elsewhere; the redirection was not followed</translation>
    </message>
    <message>
        <source>没有token</source>
        <translation>Not logged in</translation>
    </message>
    <message>
        <source>内容为空!不能翻译</source>
        <translation>Nothing to translate!</translation>
    </message>
    <message>
        <source>译文语言和原文不能相同</source>
        <translation>The target language cannot be the source language</translation>
    </message>
    <message>
        <source>请求完成</source>
        <translation>Request completed</translation>
    </message>
    <message>
        <source>网络请求错误</source>
        <translation>Network request failed</translation>
    </message>
    <message>
        <source>请求超时：服务器 %1 秒内没有回复完</source>
        <translation>Request timed out: the server did not finish its reply within %1 seconds</translation>
    </message>
</context>
<context>
    <name>VideoDecoder</name>
    <message>
        <source>区域超出了画面。</source>
        <translation>The region lies outside the frame.</translation>
    </message>
    <message>
        <source>内存不足，无法存放%1 x %2的区域。</source>
        <translation>Out of memory for a %1 x %2 region.</translation>
    </message>
    <message>
        <source>该帧的画面已被释放。</source>
        <translation>The sample&apos;s picture was let go.</translation>
    </message>
    <message>
        <source>该帧没有画面。</source>
        <translation>The sample holds no picture.</translation>
    </message>
    <message>
        <source>内存不足，无法存放%1 x %2的画面。</source>
        <translation>Out of memory for a %1 x %2 frame.</translation>
    </message>
    <message>
        <source>无法把%1格式的画面转换为NV12。</source>
        <translation>Cannot convert frames of format %1 to NV12.</translation>
    </message>
    <message>
        <source>画面转换为NV12失败。</source>
        <translation>Conversion of a frame to NV12 failed.</translation>
    </message>
    <message>
        <source>视频解码尚未开始。</source>
        <translation>Video decoding has not been started.</translation>
    </message>
    <message>
        <source>读取器已经打开。</source>
        <translation>The reader is already open.</translation>
    </message>
    <message>
        <source>文件不存在。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>无法打开文件：%1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
    <message>
        <source>无法读取文件的媒体流：%1</source>
        <translation>Cannot read the streams of the file: %1</translation>
    </message>
    <message>
        <source>文件没有视频流。</source>
        <translation>The file has no video stream.</translation>
    </message>
    <message>
        <source>没有该视频流的解码器（%1）。</source>
        <translation>No decoder for the video stream (%1).</translation>
    </message>
    <message>
        <source>无法设置视频解码器。</source>
        <translation>Cannot set up the video decoder.</translation>
    </message>
    <message>
        <source>无法打开视频解码器：%1</source>
        <translation>Cannot open the video decoder: %1</translation>
    </message>
    <message>
        <source>视频的像素格式无法转换为NV12。</source>
        <translation>The video&apos;s pixel format cannot be delivered as NV12.</translation>
    </message>
    <message>
        <source>视频流没有画面尺寸。</source>
        <translation>The video stream has no frame size.</translation>
    </message>
    <message>
        <source>内存不足。</source>
        <translation>Out of memory.</translation>
    </message>
</context>
<context>
    <name>VideoQtWidgets</name>
    <message>
        <source>预览识别失败</source>
        <translation>Preview failed</translation>
    </message>
    <message>
        <source>添加SRT字幕文件</source>
        <translation>Add SRT subtitle file</translation>
    </message>
    <message>
        <source>Files (*.srt)</source>
        <translation>Files (*.srt)</translation>
    </message>
    <message>
        <source>删除所有字幕内容</source>
        <translation>Delete all subtitles</translation>
    </message>
    <message>
        <source>繁体转简体</source>
        <translation>Traditional to Simplified Chinese</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>Conversion complete</translation>
    </message>
    <message>
        <source>无法读取字幕文件 %1：%2</source>
        <translation>Cannot read the subtitle file %1: %2</translation>
    </message>
    <message>
        <source>导入SRT字幕</source>
        <translation>Import SRT subtitles</translation>
    </message>
    <message>
        <source>繁简转换不可用：转换数据未能加载</source>
        <translation>Traditional to simplified conversion is not available: its data could not be loaded</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>没有字幕内容</source>
        <translation>No subtitles</translation>
    </message>
    <message>
        <source>正在分析字幕位置... 请等待</source>
        <translation>Finding the subtitle region... please wait</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>其中 %1 条开始于视频结束（%2）之后，播放时不会显示</source>
        <translation>%1 of them start after the end of the video (%2) and will not be shown during playback</translation>
    </message>
    <message>
        <source>确定要删除全部 %1 条字幕吗？删除后不能恢复。</source>
        <translation>Delete all %1 subtitles? This cannot be undone.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>无法确定文件 %1 的文字编码，请选择：</source>
        <translation>The text encoding of %1 cannot be told for sure. Choose one:</translation>
    </message>
    <message>
        <source>选择文字编码</source>
        <translation>Choose the Text Encoding</translation>
    </message>
    <message>
        <source>跳过 %1 条无法读取的字幕块</source>
        <translation>Skipped %1 damaged subtitle blocks</translation>
    </message>
    <message>
        <source>当前任务已有 %1 条字幕。要用导入的 %2 条替换它们，还是添加到其中？</source>
        <translation>This task already has %1 subtitles. Replace them with the %2 imported ones, or add those to them?</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>已导入 %1 条字幕（编码：%2）</source>
        <translation>Imported %1 subtitles (encoding: %2)</translation>
    </message>
    <message>
        <source>%1 个字符无法按 %2 解码，显示为 �</source>
        <translation>%1 characters could not be read as %2 and show as �</translation>
    </message>
</context>
<context>
    <name>VideoQtWidgetsClass</name>
    <message>
        <source>主要语言</source>
        <translation>Engine and language</translation>
    </message>
    <message>
        <source>识别间隔</source>
        <translation>Frame step</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>保存返回列表</source>
        <translation>Save and return to the list</translation>
    </message>
    <message>
        <source>字幕内容</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>是否显示字幕</source>
        <translation>Show the subtitle on the picture</translation>
    </message>
    <message>
        <source>播放速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>根据位置排除错误的识别字幕</source>
        <translation>Drop wrongly recognised subtitles by their position</translation>
    </message>
    <message>
        <source>智能过滤字幕</source>
        <translation>Smart filter</translation>
    </message>
    <message>
        <source>语音端点检测(先人声检测分割再识别)</source>
        <translation>Voice activity detection (cut the sound at the voices, then recognise)</translation>
    </message>
    <message>
        <source>VAD</source>
        <translation>VAD</translation>
    </message>
    <message>
        <source>分析字幕位置</source>
        <translation>Find subtitle region</translation>
    </message>
    <message>
        <source>应用设置到全部视频</source>
        <translation>Apply to all tasks</translation>
    </message>
    <message>
        <source>加载</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>添加srt字幕</source>
        <translation>Add SRT subtitles</translation>
    </message>
    <message>
        <source>翻译字幕</source>
        <translation>Translate subtitles</translation>
    </message>
    <message>
        <source>查找替换</source>
        <translation>Find and replace</translation>
    </message>
    <message>
        <source>导出字幕</source>
        <translation>Export subtitles</translation>
    </message>
</context>
<context>
    <name>VoiceActivityDetector</name>
    <message>
        <source>找不到语音端点检测模型：%1</source>
        <translation>Voice activity model not found: %1</translation>
    </message>
    <message>
        <source>语音端点检测模型%1无法加载：%2</source>
        <translation>Voice activity model %1 could not be loaded: %2</translation>
    </message>
    <message>
        <source>语音端点检测模型未加载</source>
        <translation>Voice activity model not loaded</translation>
    </message>
    <message>
        <source>语音端点检测模型的输出大小不符</source>
        <translation>The voice activity model gave outputs of unexpected sizes</translation>
    </message>
    <message>
        <source>语音端点检测模型运行失败：%1</source>
        <translation>The voice activity model failed: %1</translation>
    </message>
</context>
<context>
    <name>WhisperCPPModelsSettingQtWidgetsClass</name>
    <message>
        <source>没有选择模型文件</source>
        <translation>No model file was chosen</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose save directory</translation>
    </message>
    <message>
        <source>可加载模型</source>
        <translation>Model files are available</translation>
    </message>
    <message>
        <source>不可加载模型</source>
        <translation>Model file not available</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已经重置Whisper模型加载
</source>
        <translation>The Whisper model will be loaded again
</translation>
    </message>
</context>
<context>
    <name>WhisperCPPModelsSettingQtWidgetsClassClass</name>
    <message>
        <source>模型存储位置：</source>
        <translation>Model storage location:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>显示存储位置</source>
        <translation>Show storage location</translation>
    </message>
    <message>
        <source>模型设置</source>
        <translation>Model settings</translation>
    </message>
    <message>
        <source>模型选择</source>
        <translation>Model selection</translation>
    </message>
    <message>
        <source>加载模型</source>
        <translation>Load model</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>验证是否可用</source>
        <translation>Verify availability</translation>
    </message>
    <message>
        <source>默认预选识别语言</source>
        <translation>Default pre-selected recognition language</translation>
    </message>
    <message>
        <source>GPU加速</source>
        <translation>GPU acceleration</translation>
    </message>
    <message>
        <source>每行最大字数限制（实验性）</source>
        <translation>Maximum word limit per line (experimental)</translation>
    </message>
    <message>
        <source>显示后台记录</source>
        <translation>Show the log</translation>
    </message>
    <message>
        <source>*推荐在cpu支持AVX指令的电脑上使用,没有目前识别特别慢.
*模型文件大小越大准确率越高识别时间越久.
*模型文件名称带有“en”或者“English”为纯英文模型对英文识别率更高.其他为多语言模型
*通常默认选择“Medium”(1.53GB)模型.</source>
        <translation>*It is recommended to use it on a computer whose cpu supports AVX instructions, and it is not particularly slow at present.
*The larger the model file size, the higher the accuracy and the longer the recognition time.
*The model file name with &quot;en&quot; or &quot;English&quot; means that the pure English model has a higher recognition rate for English. Others are multilingual models
*Usually the &quot;Medium&quot; (1.53GB) model is selected by default.</translation>
    </message>
    <message>
        <source>*N卡CUDA加速！请点击-跳转网页下载-按教程配置GPU加速。
*GPU加速只支持N卡</source>
        <translation>*CUDA acceleration on NVIDIA cards: click &quot;Jump to the web page to download&quot; and set up GPU acceleration as the tutorial says.
*GPU acceleration supports NVIDIA cards only</translation>
    </message>
    <message>
        <source>自动下载模型</source>
        <translation>Download models automatically</translation>
    </message>
    <message>
        <source>安装教程：下载模型 -&gt; 刷新 -&gt; 加载模型</source>
        <translation>Tutorial: download model -&gt; break -&gt; load model</translation>
    </message>
    <message>
        <source>！！！由于网络原因！请选择手动下载模型</source>
        <translation>!!! Because of network conditions, please download the model manually</translation>
    </message>
    <message>
        <source>手动下载模型</source>
        <translation>Manually download the model</translation>
    </message>
    <message>
        <source>跳转网页下载</source>
        <translation>Jump to the web page to download</translation>
    </message>
    <message>
        <source>使用教程:
1,到网页下载模型.
2,复制模型文件到模型储存位置
3,选择下载的模型 
4,验证模型是否可用</source>
        <translation>Tutorial:
1, Go to the website to download the model.
2, Copy the model file to the model storage location
3, Select the downloaded model
4, Verify that the model is available</translation>
    </message>
</context>
<context>
    <name>Whisper_bin_GPU_strategy</name>
    <message>
        <source>模型文件已损坏：%1</source>
        <translation>The model file is damaged: %1</translation>
    </message>
    <message>
        <source>音频识别核心文件丢失 error: failed to initialize whisper context</source>
        <translation>The speech recognition library is missing. error: failed to initialize whisper context</translation>
    </message>
    <message>
        <source>语音端点检测模型无法加载：%1</source>
        <translation>Voice activity model could not be loaded: %1</translation>
    </message>
    <message>
        <source>没有语音端点检测器</source>
        <translation>no voice activity detector</translation>
    </message>
    <message>
        <source>音频解码失败：%1</source>
        <translation>Audio decoding failed: %1</translation>
    </message>
    <message>
        <source>%1在所选范围内没有可解码的声音</source>
        <translation>No sound could be decoded in the selected range of %1</translation>
    </message>
    <message>
        <source>语音识别失败：%1</source>
        <translation>Speech recognition failed: %1</translation>
    </message>
    <message>
        <source>语音识别失败</source>
        <translation>Speech recognition failed</translation>
    </message>
    <message>
        <source>语音端点检测失败：%1</source>
        <translation>Voice activity detection failed: %1</translation>
    </message>
    <message>
        <source>不支持这个文件：%1</source>
        <translation>This file is not supported: %1</translation>
    </message>
</context>
<context>
    <name>WinOcrEngine</name>
    <message>
        <source>QuorvinOCR.2(光学识别)</source>
        <translation>QuorvinOCR.2 (optical recognition)</translation>
    </message>
</context>
</TS>
